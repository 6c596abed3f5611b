#pragma once

#include <cmath>

// A three-component value used both as a point and as a direction.
// Operations return new values; only normalize() and assignment change the
// receiver. Arithmetic follows the written formulas term by term (no fused
// multiply-add; the build forbids contraction) so both builds agree bit for bit.
class Vector {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vector() = default;
    Vector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    Vector(const Vector&) = default;
    Vector& operator=(const Vector&) = default;
    virtual ~Vector() = default;

    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // Divides each component by the length; a zero or not-a-number length
    // leaves the vector as it is.
    void normalize() {
        const double len = length();
        if (len == 0.0 || std::isnan(len)) return;
        x = x / len;
        y = y / len;
        z = z / len;
    }
    double dot(const Vector& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector cross(const Vector& v) const { return Vector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    Vector operator+(const Vector& v) const { return Vector(x + v.x, y + v.y, z + v.z); }
    Vector operator-(const Vector& v) const { return Vector(x - v.x, y - v.y, z - v.z); }
    Vector operator*(double k) const { return Vector(k * x, k * y, k * z); }
};

inline Vector operator*(double k, const Vector& v) { return v * k; }

// Exact equality of every component (so -0 equals 0, and not-a-number
// equals nothing).
inline bool operator==(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Unit normal of the triangle a, b, c: the side from which the corners run
// counter-clockwise. Collinear or coincident corners give (0, 0, 0).
void triangleNormal(Vector a, Vector b, Vector c, Vector& out);

// Whether every component is a finite number.
bool isFinite(const Vector& v);
