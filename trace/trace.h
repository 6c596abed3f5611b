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
// a hit, so even a huge ray tree unwinds promptly, and a texture being
// decoded stops too (util/work_stop.h). Cleared before the next render
// starts.
void requestTraceStop();
void clearTraceStop();
bool traceStopRequested();

// Whether a shadow ray's blocker counts only when it stands nearer than the
// light (glimmer --bounded-shadows). Off by default: a shadow ray is not
// limited to the light's distance, so an object behind the light, on the
// same line, blocks it too. Set before a render.
extern bool boundedShadows;

// The share of a light `lightDistance` away along `ray` (whose direction is
// of unit length) that a shadow ray lets through: 1 − the alpha of what
// trace(ray, depth, skipIndex) returns, or 1 when it meets nothing (or, with
// boundedShadows, nothing nearer than the light). Skips shading the blocker
// when its material certainly gives alpha 1. Counts the shadow rays of
// primary hits (depth 2) in traceCounts().
double shadowTransmission(const Ray& ray, double lightDistance, int depth, int skipIndex);
