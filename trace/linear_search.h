#pragma once

#include "scene/scene_tables.h"
#include "trace/intersect.h"
#include "trace/ray.h"

// The nearest object a ray meets: its index in the object table and the hit.
struct Nearest {
    int index = -1;
    Hit hit;
};

// Tests objects[0 .. count) in table order and keeps the nearest accepted
// hit; a later object must be strictly nearer, so ties go to the lower index.
bool findNearestLinear(const Ray& ray, int skipIndex, const SceneObject* objects, int count, Nearest& nearest);
