/*
 * Builds a camera from the scene's eye and imagePlane, compares cameras bit for bit, and writes a
 * camera back as eye and image statements.
 */
#include "render/camera.h"

#include <cstring>

#include "util/shortest.h"

namespace {

std::string point(const Vector& v) {
    return shortestDecimal(v.x) + " " + shortestDecimal(v.y) + " " + shortestDecimal(v.z);
}

// memcmp, unlike ==, tells -0 from 0 and finds a not-a-number equal to one with the same bits.
bool sameBits(const Vector& a, const Vector& b) {
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof a.z) == 0;
}

}  // namespace

Camera sceneCamera() { return Camera{eye, imagePlane}; }

bool sameCamera(const Camera& a, const Camera& b) {
    return sameBits(a.eye, b.eye) && sameBits(a.plane.corner0, b.plane.corner0) &&
           sameBits(a.plane.corner1, b.plane.corner1) && sameBits(a.plane.corner2, b.plane.corner2) &&
           sameBits(a.plane.corner3, b.plane.corner3);
}

std::string cameraStatements(const Camera& c) {
    // Corners are written in angle brackets in the order corner0 to corner3; the eye has no
    // brackets.
    return "eye { " + point(c.eye) + " }\nimage { <" + point(c.plane.corner0) + "> <" + point(c.plane.corner1) + "> <" +
           point(c.plane.corner2) + "> <" + point(c.plane.corner3) + "> }\n";
}
