#pragma once

#include <string>

#include "math/vector.h"

// A square view from `eye` towards `target`: the eye point and the image
// rectangle's corners in the order the scene format expects (top-left,
// top-right, bottom-right, bottom-left as seen in the picture).
struct LookAtView {
    Vector eye;
    Vector corners[4];
};

struct LookAtRequest {
    Vector eye;
    Vector target;
    Vector up{0, 1, 0};
    double fieldOfView = 45;  // horizontal, in degrees
    double distance = 1;      // from the eye to the image rectangle
};

// The view, or a reason in `problem` when there is none (target at the eye,
// up along the view, a field of view outside (0, 180), a distance that is
// not positive, values that are not finite).
//
// forward = target − eye; right = forward × up; the picture's up =
// right × forward (all normalised). In a right-handed world looking down −z
// with +y up, +x is on the right. The rectangle is centred on the view line
// at `distance`, half as wide as distance·tan(fov/2) on each side, and as
// tall as wide.
bool lookAt(const LookAtRequest& request, LookAtView& view, std::string& problem);

// The "eye" and "image" statements of a view, numbers as shortest decimals.
std::string cameraStatements(const LookAtView& view);
