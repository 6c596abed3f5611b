#include "render/camera_moves.h"

#include <algorithm>
#include <cmath>

#include "trace/nearest.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// Across the whole picture an orbit turns this far.
constexpr double yawPerWidth = pi;
constexpr double pitchPerHeight = pi / 2;
// An orbit stops short of looking straight up or down.
constexpr double steepestView = 0.99;
// A dolly step covers this share of what is left to the target, and never
// more than this share in all.
constexpr double dollyStep = 1.0 / 6;
constexpr double closestShare = 0.95;

Vector centreOf(const ImagePlane& p) { return (p.corner0 + p.corner1 + p.corner2 + p.corner3) * 0.25; }

Vector unitOf(Vector v) {
    v.normalize();
    return v;
}

// The camera's directions: forward (eye to the rectangle's centre), the
// picture's right and its up.
struct Frame3 {
    Vector forward, right, up;
};

Frame3 directionsOf(const Camera& c) {
    return Frame3{unitOf(centreOf(c.plane) - c.eye), unitOf(c.plane.corner1 - c.plane.corner0),
                  unitOf(c.plane.corner0 - c.plane.corner3)};
}

// Every point of the camera moved by `move`.
template <typename Move>
Camera moved(const Camera& c, const Move& move) {
    return Camera{move(c.eye), ImagePlane{move(c.plane.corner0), move(c.plane.corner1), move(c.plane.corner2),
                                          move(c.plane.corner3)}};
}

// Turned by `angle` around the unit `axis` through `pivot` (Rodrigues):
// v cos a + (k × v) sin a + k (k · v)(1 − cos a).
Camera turned(const Camera& c, const Vector& pivot, const Vector& axis, double angle) {
    const double cosine = std::cos(angle), sine = std::sin(angle);
    return moved(c, [&](const Vector& p) {
        const Vector v = p - pivot;
        return pivot + v * cosine + axis.cross(v) * sine + axis * (axis.dot(v) * (1 - cosine));
    });
}

// How far along the view the target lies, and the rectangle's centre.
double depthOf(const Camera& c, const Vector& point) { return (point - c.eye).dot(directionsOf(c).forward); }

}  // namespace

Vector cameraTarget(const Camera& camera) {
    const Vector centre = centreOf(camera.plane);
    Nearest nearest;
    if (findNearest(Ray{unitOf(centre - camera.eye), camera.eye}, -1, nearest)) return nearest.hit.point;
    return centre;
}

Camera dragCamera(const Camera& start, const Vector& target, Drag drag, double dx, double dy) {
    if (drag == Drag::orbit) {
        // Around the world's up first (the eye goes left as the pointer goes
        // right), then around the view's horizontal axis as it now lies (the
        // eye goes up as the pointer goes down, lowering the view by as
        // much), stopping short of the steepest view.
        const Camera yawed = turned(start, target, Vector(0, 1, 0), yawPerWidth * dx);
        const Frame3 d = directionsOf(yawed);
        // The view's elevation across the horizontal axis, which the turn
        // changes by its angle.
        const Vector across = unitOf(d.forward - d.right * d.forward.dot(d.right));
        const double elevation = std::asin(std::clamp(across.y, -1.0, 1.0));
        const double limit = std::asin(steepestView);
        const double pitch = elevation - std::clamp(elevation - pitchPerHeight * dy, -limit, limit);
        return turned(yawed, target, d.right, pitch);
    }
    // The rectangle's size at the target's depth.
    const Frame3 d = directionsOf(start);
    const double rectangleDepth = depthOf(start, centreOf(start.plane));
    const double targetDepth = depthOf(start, target);
    const double scale = targetDepth > 0 && rectangleDepth > 0 ? targetDepth / rectangleDepth : 1;
    const double width = (start.plane.corner1 - start.plane.corner0).length() * scale;
    const double height = (start.plane.corner0 - start.plane.corner3).length() * scale;
    const Vector shift = d.right * (-dx * width) + d.up * (dy * height);
    return moved(start, [&](const Vector& p) { return p + shift; });
}

Camera turnedCamera(const Camera& start, const Vector& target, double yaw, double pitch) {
    const Camera pitched = pitch != 0 ? turned(start, target, directionsOf(start).right, pitch) : start;
    return yaw != 0 ? turned(pitched, target, Vector(0, 1, 0), yaw) : pitched;
}

Camera dollyCamera(const Camera& start, const Vector& target, double steps) {
    const double depth = depthOf(start, target);
    const double reach = depth > 0 ? depth : depthOf(start, centreOf(start.plane));
    double share = 1 - std::pow(1 - dollyStep, steps);
    if (share > closestShare) share = closestShare;
    const Vector shift = directionsOf(start).forward * (share * reach);
    return moved(start, [&](const Vector& p) { return p + shift; });
}
