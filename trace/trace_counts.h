#pragma once

#include <cstdint>

// What the tracer counts while it renders: each thread counts its own, so
// counting costs no shared write per ray; a worker adds its counts to the
// shared ones before it ends.
struct TraceCounts {
    // Nearest-hit searches: every primary, shadow, mirror and refracted ray.
    uint64_t rays = 0;
    // Shadow rays cast from the points primary rays hit, and those of them
    // whose light was dimmed only by objects beyond the light (a light inside
    // a closed room: the ceiling behind it shadows the floor).
    uint64_t primaryShadowRays = 0;
    uint64_t shadowedFromBeyond = 0;
    // Primary rays that passed through a point on a triangle's edge no
    // triangle took (without closed edges), nearer than what they then hit:
    // the pixels of a seam.
    uint64_t seamRays = 0;
};

// The shared counts and the calling thread's.
TraceCounts traceCounts();
// The calling thread's own counts, not yet added to the shared ones.
const TraceCounts& threadTraceCounts();
// Counting, on the calling thread.
TraceCounts& countsOfThisThread();
// Adds the calling thread's counts to the shared ones (a worker thread does
// this before it ends).
void flushTraceCounts();
// Zero, before a render; only while no other thread traces.
void resetTraceCounts();
