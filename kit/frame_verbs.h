#pragma once

#include <string>

#include "kit/glimkit.h"
#include "util/command_options.h"

// glimkit turntable and glimkit path: the frames of an animation as small
// scenes, and what renders them on one machine, on Slurm and on Kubernetes.

// The options both verbs take (and turntable's own, and path's own).
extern const std::vector<KnownOption> turntableOptions;
extern const std::vector<KnownOption> pathOptions;

KitRun turntable(const ParsedCommandLine& parsed, ByteSink& out);
KitRun keyPath(const ParsedCommandLine& parsed, ByteSink& out);
