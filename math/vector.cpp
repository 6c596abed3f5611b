#include "math/vector.h"

#include <cmath>

double Vector::length() const { return std::sqrt(x * x + y * y + z * z); }

void Vector::normalize() {
    const double len = length();
    if (len == 0.0 || std::isnan(len)) return;
    x = x / len;
    y = y / len;
    z = z / len;
}

bool isFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void triangleNormal(Vector a, Vector b, Vector c, Vector& out) {
    const Vector e1 = b - a;
    const Vector e2 = c - b;
    out = e1.cross(e2);
    out.normalize();
}
