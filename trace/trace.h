#pragma once

#include "trace/ray.h"

// Rays are followed from the eye through this many generations; deeper rays
// see nothing.
constexpr int maxDepth = 10;

// Follows one ray: finds the nearest object it meets (of two at the same
// distance, the one earlier in the table), shades that point and returns
// its colour. `depth` is 1 for a ray from the eye; `skipIndex` names an
// object this ray ignores unless it is a triangle (-1: none).
TraceResult trace(Ray ray, int depth, int skipIndex);

// A render can be abandoned from another thread (glimmer --watch, when a
// file changes): once asked, every trace returns at once, black and without
// a hit, so even a huge ray tree unwinds promptly. Cleared before the next
// render starts.
void requestTraceStop();
void clearTraceStop();
bool traceStopRequested();

// The share of a light that a shadow ray lets through: 1 − the alpha of what
// trace(ray, depth, skipIndex) returns, or 1 when it meets nothing. Skips
// shading the blocker when its material certainly gives alpha 1.
double shadowTransmission(const Ray& ray, int depth, int skipIndex);
