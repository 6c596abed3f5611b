/*
 * Turns an eye, a target and an up direction into the eye point and the four corners of a square
 * image rectangle, refusing with a reason any request that gives no view; cameraStatements writes
 * the result in the scene's statement syntax.
 */
#include "kit/look_at.h"

#include <cmath>

#include "kit/shortest.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// Up counts as parallel to the view when the sine of the angle between them
// is below this.
constexpr double parallelSine = 1e-9;

// Three shortest decimals separated by single spaces, as the statements write a point.
std::string point(const Vector& v) {
    return shortestDecimal(v.x) + " " + shortestDecimal(v.y) + " " + shortestDecimal(v.z);
}

}  // namespace

// Checks run in order, and the first failure sets `problem` and returns false, leaving `view`
// unchanged.
bool lookAt(const LookAtRequest& r, LookAtView& view, std::string& problem) {
    if (!isFinite(r.eye) || !isFinite(r.target) || !isFinite(r.up)) {
        problem = "every coordinate must be a finite number";
        return false;
    }
    if (!(r.fieldOfView > 0 && r.fieldOfView < 180)) {
        problem = "the field of view must lie between 0 and 180 degrees";
        return false;
    }
    // Written as !(d > 0 && finite) so that NaN, zero, negative and infinite distances are all
    // refused.
    if (!(r.distance > 0 && std::isfinite(r.distance))) {
        problem = "the distance must be a positive number";
        return false;
    }
    Vector forward = r.target - r.eye;
    if (forward.length() == 0) {
        problem = "the point to look at is the eye itself";
        return false;
    }
    forward.normalize();
    Vector up = r.up;
    if (up.length() == 0) {
        problem = "the up direction is zero";
        return false;
    }
    up.normalize();
    Vector right = forward.cross(up);
    // For unit forward and up vectors, this length is the sine of the angle between them. Looking
    // straight down with up 0,1,0 gives 0 and is refused.
    if (!(right.length() > parallelSine)) {
        problem = "the up direction lies along the view; give another --up";
        return false;
    }
    right.normalize();
    // With right and forward both unit length and orthogonal, this is already unit length;
    // normalising removes rounding error.
    Vector pictureUp = right.cross(forward);
    pictureUp.normalize();
    // Half the rectangle's width from the field of view: fov 90 and distance 1 give half =
    // tan(45°) = 1, a 2 by 2 rectangle.
    const double half = r.distance * std::tan(r.fieldOfView / 2 * pi / 180);
    const Vector centre = r.eye + forward * r.distance;
    view.eye = r.eye;
    // Top-left, top-right, bottom-right, bottom-left, moving by `half` along right and pictureUp
    // from the centre, so the rectangle is square.
    view.corners[0] = centre - right * half + pictureUp * half;
    view.corners[1] = centre + right * half + pictureUp * half;
    view.corners[2] = centre + right * half - pictureUp * half;
    view.corners[3] = centre - right * half - pictureUp * half;
    return true;
}

// For example, "eye { 0 0 0 }" followed by "image { <...> <...> <...> <...> }", the corners in the
// order lookAt made them.
std::string cameraStatements(const LookAtView& v) {
    return "eye { " + point(v.eye) + " }\nimage { <" + point(v.corners[0]) + "> <" + point(v.corners[1]) + "> <" +
           point(v.corners[2]) + "> <" + point(v.corners[3]) + "> }\n";
}
