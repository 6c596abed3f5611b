#pragma once

#include <string>

#include "math/vector.h"
#include "render/camera.h"

struct LookAtRequest {
    Vector eye;
    Vector target;
    Vector up{0, 1, 0};
    double fieldOfView = 45;  // horizontal, in degrees
    double distance = 1;      // from the eye to the image rectangle
    double aspectWidth = 1;   // the picture's width to its height
    double aspectHeight = 1;
};

// The camera looking from `eye` towards `target`, or a reason in `problem`
// that names the (glimkit camera) option at fault when
// there is none (target at the eye, up along the view, a field of view
// outside (0, 180), a distance that is not positive, a rectangle whose
// corners are not finite or cannot be told apart).
//
// The scene's frame looks along +z with +x on the right and +y up (it is
// left-handed), so: forward = target − eye; right = up × forward; the
// picture's up = forward × right (all normalised). Looking along +z with +y
// up, right is +x. The rectangle is centred on the view line at `distance`,
// distance·tan(fov/2) to each side, and as tall as the aspect makes it.
bool lookAt(const LookAtRequest& request, Camera& view, std::string& problem);
