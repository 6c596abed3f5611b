/*
 * Checks a vector for finite components, and gives a triangle's unit normal as the normalized
 * cross product of edges b − a and c − b.
 */
#include "math/vector.h"

#include <cmath>

bool isFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void triangleNormal(Vector a, Vector b, Vector c, Vector& out) {
    const Vector e1 = b - a;
    const Vector e2 = c - b;
    out = e1.cross(e2);
    out.normalize();
}
