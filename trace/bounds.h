#pragma once

#include <algorithm>
#include <limits>

#include "scene/scene_tables.h"

// Each kind's bounding box for the hierarchy, beside the intersection tests
// of intersect.cpp whose rounding the boxes must cover: one place for every
// kind's box and the argument that ties it to that kind's arithmetic (see
// bounds.cpp).

struct Box {
    double lo[3];
    double hi[3];
};

// The box no point is in, and the growing of a box by a point or a box.
inline Box emptyBox() {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    return Box{{infinity, infinity, infinity}, {-infinity, -infinity, -infinity}};
}

inline void includePoint(Box& box, const double p[3]) {
    for (int a = 0; a < 3; ++a) {
        box.lo[a] = std::min(box.lo[a], p[a]);
        box.hi[a] = std::max(box.hi[a], p[a]);
    }
}

inline void grow(Box& box, const Box& other) {
    for (int a = 0; a < 3; ++a) {
        box.lo[a] = std::min(box.lo[a], other.lo[a]);
        box.hi[a] = std::max(box.hi[a], other.hi[a]);
    }
}

// What the hierarchy may do with an object: put it in a box; put it in a box
// that rays nearly parallel to its side test directly (cones); leave it to
// every ray (its shape or size defeats the bounds); or nothing (never hit).
enum class BoundKind { bounded, cone, unbounded, never };

struct ObjectBounds {
    Box box;                     // tight; paddingFor says how much to add
    double pad = 0.0;            // geometric part of the padding
    double quadricSpread = 0.0;  // r_max / r_min² for ellipsoids and cylinders
    double scalePad = 0.0;       // padding per unit of the scene's scale (cones)
};

BoundKind boundsOf(const SceneObject& o, ObjectBounds& b);

// How much an object's box must grow in a scene whose coordinates reach
// `sceneScale` (the eye and every box, as the hierarchy measures it).
double paddingFor(const ObjectBounds& b, double sceneScale);

// Coordinates and sizes beyond these are left to the linear test.
constexpr double largestBounded = 1e30;
constexpr double smallestBounded = 1e-30;

// Cones: the half-width of the window of near-parallel rays (in the ratio of
// a ray's slope to a cone's, see bounds.cpp), which the search tests
// directly, and how far a ray's origin may be from an apex in units of the
// scene's scale (|O| ≤ 2·scale per coordinate, |C| ≤ scale:
// |O − C| ≤ 3·√3·scale). The boxes of all other cones are padded for them.
constexpr double coneWindow = 1.0 / 256;
constexpr double coneReach = 6.0;
