#pragma once

// Readies the tracer for the scene now in the tables; called once after the
// scene is read and before the first ray: builds the bounding volume
// hierarchy and notes which materials certainly block light.
void prepareScene();

// Forgets what prepareScene() derived (the tracer then searches linearly and
// shades every shadow blocker).
void forgetPreparedScene();

// Whether an object of this material stops a shadow ray outright: its shaded
// alpha is certainly 1, so shading it for the shadow ray can be skipped.
bool blocksLightFully(int material);
