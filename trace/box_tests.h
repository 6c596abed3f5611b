#pragma once

#include <cstdint>

// The slab test of four boxes at once, for the hierarchy's four-wide nodes.
// Every path computes, lane by lane, exactly the double-precision
// arithmetic of the one-box test in bvh.cpp (the same operations in the same
// order, no fused multiply-add), so each path enters exactly the same boxes
// at exactly the same distances: the search, and every picture, stays the
// same whichever runs.

// Four boxes side by side per axis, as floats rounded outwards.
struct FourBoxes {
    float lo[3][4];
    float hi[3][4];
};

// What the test needs of a ray: its origin, the reciprocals of its
// direction, and per axis whether that reciprocal is negative (then the high
// bound is met first). The sign is read from the reciprocal, so a direction
// of −0 works too.
struct SlabRay {
    double origin[3];
    double inverse[3];
    bool negative[3];
};

// Writes the distance at which the ray enters each box to t[k] and returns
// the boxes it passes through (beyond the hit distance's lower bound) as
// bits 0..3.
using FourBoxTest = int (*)(const SlabRay& ray, const FourBoxes& boxes, double t[4]);

enum class BoxTestPath { portable, sse2, avx2 };

// Whether this processor (and this build) can run a path.
bool boxTestPathAvailable(BoxTestPath path);
// The path in use: the widest available unless chosen (tests force each).
BoxTestPath boxTestPath();
void chooseBoxTestPath(BoxTestPath path);
FourBoxTest fourBoxTest();
