#pragma once

#include <cstdint>

#include "trace/linear_search.h"
#include "trace/ray.h"

// The nearest-hit search over the scene tables, as `trace` makes it.

// How many nearest-hit searches findNearest() has made (every primary,
// shadow, mirror and refracted ray), for benchmarks: those of threads that
// have called flushRayCount and those of the calling thread.
uint64_t raysTraced();
// The searches the calling thread has made and not yet flushed.
uint64_t threadRaysTraced();
// Adds the calling thread's count to the shared total (a worker thread does
// this before it ends).
void flushRayCount();

// The search `trace` uses: the bounding volume hierarchy once prepareScene()
// has built it, the linear search before.
bool findNearest(const Ray& ray, int skipIndex, Nearest& nearest);
