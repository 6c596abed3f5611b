#pragma once

#include "trace/bvh.h"

// What the tracer derives from a scene before the first ray, with one owner:
// the bounding volume hierarchy and which materials certainly block light.
// It belongs to the tables as they were when prepareScene() ran: once they
// are reset it is forgotten, and the tracer searches linearly and shades
// every shadow blocker until the next preparation.

// Readies the tracer for the scene now in the tables; called once after the
// scene is read and before the first ray. The hierarchy is built on
// `workers` threads.
void prepareScene(int workers = 1);

// Forgets what prepareScene() derived.
void forgetPreparedScene();

// The hierarchy over the current tables, or null when they are not prepared.
const Bvh* preparedHierarchy();

// Whether an object of this material stops a shadow ray outright: its shaded
// alpha is certainly 1, so shading it for the shadow ray can be skipped.
bool blocksLightFully(int material);
