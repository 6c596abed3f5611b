#pragma once

#include <string>
#include <vector>

#include "util/byte_sink.h"

// glimkit's command line, run: the exit status (0 done, 1 the model could
// not be converted or its output not written, 2 command line refused) and
// what to print on standard error.
struct KitRun {
    int status = 0;
    std::string errors;
    std::string out;  // standard output, when runKit kept it
};

// Runs glimkit: what it prints on standard output goes to `out`, as it is
// made; `mesh --output FILE` writes FILE instead, through the safe writer.
KitRun runKit(const std::vector<std::string>& args, ByteSink& out);

// The same, standard output kept in the result's `out`.
KitRun runKit(const std::vector<std::string>& args);

// A refusal of the command line: status 2, the reason and the usage.
KitRun kitRefusal(const std::string& why);

// "1 triangle", "2 triangles".
std::string countOf(int count, const std::string& thing);

// Why `output` must not be written, or "": a user's file is not
// overwritten (only a new or empty one is written) unless `force`, and even
// then never the model itself, nor a file that is not text (for a scene;
// `sceneFile` false: a texture picture, never a text file); never a file of
// the system's own (/proc, /sys). Checked before converting and again before
// writing.
std::string outputRefusal(const std::string& output, bool force = false, const std::string& model = "",
                          bool sceneFile = true);
