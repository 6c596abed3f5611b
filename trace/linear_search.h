#pragma once

#include <limits>

#include "scene/scene_tables.h"
#include "trace/intersect.h"
#include "trace/ray.h"

// The nearest object a ray meets: its index in the object table and the hit.
struct Nearest {
    int index = -1;
    Hit hit;
    // The nearest point the search met on a triangle's edge that no triangle
    // took (see SearchState::edgeMiss); infinity when none.
    double edgeMiss = std::numeric_limits<double>::infinity();
};

// Tests objects[0 .. count) in table order and keeps the nearest accepted
// hit; a later object must be strictly nearer, so ties go to the lower index.
bool findNearestLinear(const Ray& ray, int skipIndex, const SceneObject* objects, int count, Nearest& nearest);
