#pragma once

#include <string>

// Turning a model file into triangle statements in the scene's frame.
//
// The scene's frame looks along +z with +x on the right and +y up (a
// left-handed frame); models come in right-handed frames, y-up or z-up. A
// model is brought over by a mirror that keeps its front where its
// modelling program's front view shows it, facing a camera that looks along
// +z:
//   y-up: (x, y, z) → (x, y, −z)        z-up: (x, y, z) → (x, z, y)
// A mirror turns every face normal inside out, so two corners of every
// triangle change places, and the outside stays the lit side.

enum class UpAxis { fromFile, y, z };

// Edges between faces flatter than this are smoothed over when the model
// has no normals of its own.
constexpr double defaultCreaseDegrees = 60;

struct MeshOptions {
    UpAxis up = UpAxis::fromFile;  // fromFile: as the format usually is, or as its header says
    bool fit = false;              // scale uniformly into the box below, resting on its floor
    double fitLow[3] = {0, 0, 0};
    double fitHigh[3] = {0, 0, 0};
    bool smooth = false;  // smooth_triangle statements with corner normals
    double creaseDegrees = defaultCreaseDegrees;
};

struct MeshResult {
    bool ok = false;
    std::string text;     // the scene fragment, when ok
    std::string problem;  // why not, when not ok
    int triangles = 0;    // written
    int degenerate = 0;   // dropped: no area, never hit
};

// Reads OBJ, PLY, STL, glTF, FBX (and whatever else the import library
// reads), triangulated with the file's vertex order kept, and writes one
// statement per triangle with area, after comment lines that say where the
// fragment belongs and which way up the model was read. Coordinates are the
// shortest decimals that read back to the importer's floats; moved or scaled
// ones, to the computed doubles. The import runs in a child process: a
// model that crashes it, exhausts memory or never finishes is a problem, not
// the end of glimkit. A model without triangles, or with more than the
// object table holds, is refused.
MeshResult meshToScene(const std::string& modelFile, const MeshOptions& options);
