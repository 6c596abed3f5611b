#pragma once

#include <string>
#include <vector>

#include "kit/model_textures.h"
#include "util/byte_sink.h"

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

// Where normals are made (the model has none, or --crease), edges between
// faces flatter than this are smoothed over.
constexpr double defaultCreaseDegrees = 60;

// The most triangles glimkit converts from one model (a scene holds as many
// as memory allows; this bounds the import's memory and its answer).
constexpr int maxModelTriangles = 1000000;

struct MeshOptions {
    UpAxis up = UpAxis::fromFile;  // fromFile: as the format usually is, or as its header says
    bool fit = false;              // scale uniformly into the box below, resting on its floor
    double fitLow[3] = {0, 0, 0};
    double fitHigh[3] = {0, 0, 0};
    bool smooth = false;  // smooth_triangle statements with corner normals
    // --crease: the normals are made from the geometry with this angle, even
    // where the file has its own.
    bool remakeNormals = false;
    double creaseDegrees = defaultCreaseDegrees;
    bool anyFolder = false;  // the model may name files outside its folder (--any-folder)
    // Where the statements go (the working directory for standard output):
    // textures are named from there, and written there when they must be.
    std::string outputFolder = ".";
};

// One triangle in the scene's frame, as it is written.
struct SceneTriangle {
    double corner[3][3];
    float normal[3][3];
    double uv[3][2];
    int texture;  // the scene texture it shows (MeshResult::textures), or -1
    bool fitted;  // its corners computed (written as doubles), not the file's floats
};

struct MeshResult {
    bool ok = false;
    std::string problem;  // why not, when not ok
    int triangles = 0;    // to be written
    int degenerate = 0;   // dropped: no area, never hit
    // Files the model named that were not read (RegularFilesOnly::refused).
    std::vector<std::string> refused;
    // What writeMeshStatements writes: the comment lines, the triangles.
    std::string comments;
    std::vector<SceneTriangle> statements;
    bool smooth = false;
    // The textures the triangles show, and the files to write for them.
    ModelTextures textures;
};

// Reads OBJ, PLY, STL, glTF, FBX (and whatever else the import library
// reads), each at the size its file means (an FBX converted from its unit),
// triangulated with the file's vertex order kept. The import runs in a
// child process: a model that crashes it, exhausts memory or never finishes
// is a problem, not the end of glimkit; it names files only in its own
// folder or below (unless anyFolder). A model without triangles, or with
// more than the object table holds, is refused, as cheaply as can be: from
// its header or face lines when they say, in the child before anything
// large is sent otherwise.
MeshResult meshToScene(const std::string& modelFile, const MeshOptions& options);

// Writes the statements, one per triangle with area, after comment lines
// that say where the fragment belongs, which way up the model was read and
// (smooth) whose normals it carries. Triangles without a texture come
// first, in the model's order; then each texture's statement and its
// triangles (textured_triangle, or smooth_textured_triangle), in order. Coordinates are the shortest decimals
// that read back to the importer's floats; moved or scaled ones, to the
// computed doubles. Streams into `out`; false when `out` refused bytes.
bool writeMeshStatements(const MeshResult& result, ByteSink& out);
