#pragma once

#include "trace/linear_search.h"
#include "trace/ray.h"

// The nearest-hit search over the scene tables, as `trace` makes it.

// The search `trace` uses: the bounding volume hierarchy once prepareScene()
// has built it, the linear search before. Counted in traceCounts().rays.
bool findNearest(const Ray& ray, int skipIndex, Nearest& nearest);
