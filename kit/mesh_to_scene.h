#pragma once

#include <string>

// Turning a model file into triangle statements.
struct MeshOptions {
    bool zUp = false;  // the model's up is +z: rotate it so +z becomes +y
    bool fit = false;  // move and scale uniformly into the box below
    double fitLow[3] = {0, 0, 0};
    double fitHigh[3] = {0, 0, 0};
};

struct MeshResult {
    bool ok = false;
    std::string text;     // the scene fragment, when ok
    std::string problem;  // why not, when not ok
    int triangles = 0;    // written
    int degenerate = 0;   // dropped: no area, never hit
};

// Reads OBJ, PLY, STL (and whatever else the import library reads),
// triangulated with the file's vertex order kept, and writes one triangle
// statement per non-degenerate triangle, after a comment that says the
// fragment belongs after the user's own material statement. Coordinates are
// the shortest decimals that read back to the importer's floats; moved or
// scaled ones, to the computed doubles. More triangles than the object table
// holds is refused.
MeshResult meshToScene(const std::string& modelFile, const MeshOptions& options);
