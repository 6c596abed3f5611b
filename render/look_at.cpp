#include "render/look_at.h"

#include <cmath>
#include <limits>

namespace {

constexpr double pi = 3.14159265358979323846;
// Up counts as parallel to the view when the sine of the angle between them
// is below this.
constexpr double parallelSine = 1e-9;
constexpr double minNormal = std::numeric_limits<double>::min();

// v scaled to unit length without overflowing on the way: divided by its
// largest component first. False for a zero vector.
bool unit(Vector& v) {
    const double largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    if (!(largest > 0)) return false;
    v = v * (1.0 / largest);
    // 1 / largest overflows for subnormal components: divide once more.
    if (!isFinite(v)) v = Vector(v.x / largest, v.y / largest, v.z / largest);
    v.normalize();
    return isFinite(v);
}

}  // namespace

bool lookAt(const LookAtRequest& r, Camera& view, std::string& problem) {
    if (!isFinite(r.eye) || !isFinite(r.target) || !isFinite(r.up)) {
        problem = "every coordinate of --eye, --look-at and --up must be a finite number";
        return false;
    }
    if (!(r.fieldOfView > 0 && r.fieldOfView < 180)) {
        problem = "--fov: the field of view must lie between 0 and 180 degrees";
        return false;
    }
    if (!(r.distance > 0 && std::isfinite(r.distance))) {
        problem = "--distance: the distance must be a positive number";
        return false;
    }
    // Halves first, so points near the largest numbers have a difference.
    Vector forward = r.target - r.eye;
    if (!isFinite(forward)) forward = r.target * 0.5 - r.eye * 0.5;
    if (!unit(forward)) {
        problem = "--look-at: the point to look at is the eye itself";
        return false;
    }
    Vector up = r.up;
    if (!unit(up)) {
        problem = "--up: the up direction is zero";
        return false;
    }
    Vector right = up.cross(forward);
    if (!(right.length() > parallelSine)) {
        problem = "--up: the up direction lies along the view; give another --up";
        return false;
    }
    right.normalize();
    Vector pictureUp = forward.cross(right);
    pictureUp.normalize();
    const double halfWidth = r.distance * std::tan(r.fieldOfView / 2 * pi / 180);
    const double halfHeight = halfWidth * r.aspectHeight / r.aspectWidth;
    if (!std::isfinite(halfWidth) || !std::isfinite(halfHeight)) {
        problem = "--distance with --fov: the image rectangle would be wider than the largest number";
        return false;
    }
    // Rays run from the eye to the rectangle; their lengths are squared on
    // the way, which must not underflow.
    if (!(r.distance * r.distance >= minNormal && halfHeight * halfHeight >= minNormal &&
          halfWidth * halfWidth >= minNormal)) {
        problem = "--distance or --fov: the image rectangle is too small for the tracer's arithmetic";
        return false;
    }
    const Vector centre = r.eye + forward * r.distance;
    view.eye = r.eye;
    view.plane.corner0 = centre - right * halfWidth + pictureUp * halfHeight;
    view.plane.corner1 = centre + right * halfWidth + pictureUp * halfHeight;
    view.plane.corner2 = centre + right * halfWidth - pictureUp * halfHeight;
    view.plane.corner3 = centre - right * halfWidth - pictureUp * halfHeight;
    for (const Vector* c : {&view.plane.corner0, &view.plane.corner1, &view.plane.corner2, &view.plane.corner3}) {
        if (!isFinite(*c)) {
            problem = "--eye with --distance: the image rectangle would lie beyond the largest number";
            return false;
        }
    }
    if (view.plane.corner0 == view.plane.corner1 || view.plane.corner0 == view.plane.corner3 || centre == view.eye) {
        problem =
            "--distance or --fov: the image rectangle is too small to tell its corners (or its centre and "
            "the eye) apart";
        return false;
    }
    return true;
}
