#pragma once

#include "trace/intersect.h"
#include "trace/ray.h"

// The nearest object a ray meets: its index in the object table and the hit.
struct Nearest {
    int index = -1;
    Hit hit;
};

// Tests every object in table order and keeps the nearest accepted hit; a
// later object must be strictly nearer, so ties go to the lower index.
bool findNearestLinear(const Ray& ray, int skipIndex, Nearest& nearest);

// The search `trace` uses: the bounding volume hierarchy once prepareScene()
// has built it, the linear search before.
bool findNearest(const Ray& ray, int skipIndex, Nearest& nearest);
