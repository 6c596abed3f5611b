/*
 * Gives advisory warnings through warnAt, each naming the scene file escaped for printing. The
 * stretch check compares the picture size with the global imagePlane and points at the image
 * statement. The shadow and seam checks read the counts of a finished trace. They stay silent when
 * boundedShadows or closedEdges is already on. The self-reading check compares every path the
 * scene reader looked at with the image's name.
 */
#include "render/picture_warnings.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "scene/scene_reader.h"
#include "scene/scene_tables.h"
#include "scene/scene_warnings.h"
#include "trace/trace.h"
#include "util/printable.h"
#include "util/safe_file.h"

namespace {

// Proportions that differ by less than this look the same.
constexpr double stretchTolerance = 0.01;
// The share of shadow rays dimmed from beyond their light worth a word.
constexpr double beyondLightShare = 0.1;

// Three significant digits, then ":1"; for example, 1.7777 gives "1.78:1".
std::string proportion(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g:1", ratio);
    return text;
}

// Whether two names reach one file: the same file where both exist, else
// the same path once made absolute and tidied (the image may not exist yet).
bool namesOneFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // When both names exist, their stat results go to sameFile, so differing spellings of one file
    // still match.
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) {
        return sameFile(sa, sb);
    }
    std::error_code error;
    // lexically_normal drops "." and ".." steps without touching the disk, so an image that is not
    // written yet can still be compared.
    const std::filesystem::path pa = std::filesystem::absolute(a, error).lexically_normal();
    const std::filesystem::path pb = std::filesystem::absolute(b, error).lexically_normal();
    return !error && pa == pb;
}

}  // namespace

void warnIfStretched(const char* sceneFile, int width, int height) {
    const Place& place = imageStatementPlace();
    if (place.line == 0) return;
    const double across = (imagePlane.corner1 - imagePlane.corner0).length();
    const double down = (imagePlane.corner3 - imagePlane.corner0).length();
    // This is the rectangle's width:height. Corners that coincide give 0 or a non-finite ratio,
    // which the next line catches.
    const double rectangle = across / down;
    if (!std::isfinite(rectangle) || !(rectangle > 0)) return;  // said already: the corners coincide
    const double picture = static_cast<double>(width) / height;
    // For example, 1920x1080 (1.78) on a square rectangle gives a stretch of 1.78, above 1.01, so
    // it warns. A stretch of 1.005 or 0.995 stays silent. The negated test also stays silent on
    // NaN.
    const double stretch = picture / rectangle;
    if (!(stretch > 1 + stretchTolerance || stretch < 1 / (1 + stretchTolerance))) return;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    warnAt(place, printable(sceneFile),
           "image: the picture is " + size + " (" + proportion(picture) + ") but the image rectangle is " +
               proportion(rectangle) +
               ", so the picture will look stretched; give the rectangle the picture's proportions "
               "(glimkit camera --aspect " +
               std::to_string(width) + ":" + std::to_string(height) +
               " prints one), or render at a size of the rectangle's proportions");
}

void warnIfShadowedFromBeyond(const char* sceneFile, const TraceCounts& counts) {
    // With zero primary shadow rays it returns before the division.
    if (boundedShadows || counts.primaryShadowRays == 0) return;
    const double share = static_cast<double>(counts.shadowedFromBeyond) / counts.primaryShadowRays;
    // The share must be strictly more than a tenth: 100 of 1000 stays silent, and 101 warns.
    if (!(share > beyondLightShare)) return;
    char percent[16];
    // %.0f rounds to a whole percent; for example, 0.126 gives "13%".
    std::snprintf(percent, sizeof percent, "%.0f%%", 100 * share);
    // A default Place ties the warning to no statement of the scene.
    warnAt(Place{}, printable(sceneFile),
           std::string(percent) +
               " of the shadow rays from what the camera sees were stopped only by objects beyond their light: "
               "a shadow ray does not end at its light, so in a closed room the wall or ceiling behind a light "
               "shadows everything it faces; glimmer --bounded-shadows counts only what stands between a point and "
               "its light");
}

void warnIfSeams(const char* sceneFile, const TraceCounts& counts) {
    // The count is printed as it stands; a single seam ray is enough to warn.
    if (closedEdges || counts.seamRays == 0) return;
    warnAt(Place{}, printable(sceneFile),
           std::to_string(counts.seamRays) +
               " rays from the camera passed through a point on an edge between triangles that neither triangle "
               "takes (by definition a point on an edge is inside neither), so thin dark lines may show along "
               "shared edges; glimmer --closed-edges counts a point on an edge as inside");
}

void warnIfReadingItsOwnImage(const char* sceneFile, const char* imageFile, const std::vector<std::string>& looked) {
    for (const std::string& path : looked) {
        // The scene file itself is skipped. Any other path that names the image file warns.
        if (path == sceneFile || !namesOneFile(path, imageFile)) continue;
        warnAt(Place{}, printable(sceneFile),
               "it reads " + printable(path) + ", the image this render writes (as a texture or an include): " +
                   "each picture shows the one before it");
        // One warning is enough, however many paths reach the image.
        return;
    }
}
