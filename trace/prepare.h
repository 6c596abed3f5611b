#pragma once

// Readies the tracer for the scene now in the tables; called once after the
// scene is read and before the first ray.
void prepareScene();
