/*
 * Reports, after a scene is read, problems the format accepts but that render wrongly. warnAt
 * formats each note with the file and line, or with the scene's name when the line is 0.
 * warnAboutThePicture combines the reader's ReadingFacts with the global tables (lightCount, eye,
 * imagePlane, drawSmoothTriangles). It must therefore run after reading and before the tables are
 * reset. The warnings come out in a fixed order, and none of them stops the render.
 */
#include "scene/scene_warnings.h"

#include "scene/scene_tables.h"
#include "util/report.h"

void warnAt(const Place& place, const std::string& sceneShown, const std::string& message) {
    if (place.line > 0) {
        reportNote(place.file + ":" + std::to_string(place.line) + ": warning: " + message);
    } else {
        reportNote(sceneShown + ": warning: " + message);
    }
}

namespace {

// What is wrong with the image rectangle, or "" when nothing is.
std::string imagePlaneProblem() {
    // Finiteness is checked first and only the first problem is returned. Corners are numbered
    // from 1: corner0 equal to corner2 gives "corners 1 and 3 coincide".
    const Vector* corners[4] = {&imagePlane.corner0, &imagePlane.corner1, &imagePlane.corner2, &imagePlane.corner3};
    for (int i = 0; i < 4; ++i) {
        if (!isFinite(*corners[i])) return "corner " + std::to_string(i + 1) + " is not a finite point";
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (*corners[i] == *corners[j]) {
                return "corners " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                       " coincide, so the picture is squashed";
            }
        }
    }
    return "";
}

}  // namespace

void warnAboutThePicture(const ReadingFacts& r, const std::string& sceneShown) {
    auto warn = [&](const Place& place, const std::string& message) { warnAt(place, sceneShown, message); };
    // Both this warning and the light warning need at least one primitive; an empty scene gets
    // neither.
    if (r.firstPrimitive.line > 0 && r.materialsRead == 0) {
        warn(r.firstPrimitive,
             "no material statement: every primitive uses an all-zero material and renders "
             "black; put a material before the primitives");
    }
    if (r.firstPrimitive.line > 0 && lightCount == 0) {
        warn(Place{}, "no light_position: only the ambient term lights the scene");
    }
    if (r.eye.line == 0) {
        warn(Place{}, "no eye statement: the camera looks from (0, 0, 0)");
    } else if (!isFinite(eye)) {
        warn(r.eye, "eye: the eye point is not a finite point; the picture will be black");
    }
    if (r.image.line == 0) {
        warn(Place{}, "no image statement: the camera has no image rectangle and the picture will be one colour");
    } else if (const std::string problem = imagePlaneProblem(); !problem.empty()) {
        warn(r.image, "image: " + problem);
    }
    // Silent when either the command line or an options statement asked for smooth triangles.
    if (r.smoothTriangles > 0 && !drawSmoothTriangles && !r.asked.smooth) {
        warn(r.firstSmooth, std::to_string(r.smoothTriangles) +
                                (r.smoothTriangles == 1 ? " smooth triangle is" : " smooth triangles are") +
                                " stored but never drawn (the first here); glimmer --smooth draws them");
    }
}
