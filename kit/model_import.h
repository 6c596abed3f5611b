#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The import of a model through the import library, as the child process of
// glimkit mesh runs it, and its answer to the parent, as bytes.

// One triangle as the importer gives it, in the model's own frame: corner
// positions, corner normals when they are wanted, and the texture its
// material shows with the corners' texture coordinates (v = 0 at the
// image's bottom row, as the scene format has it), when it has one.
struct Triangle {
    float corner[3][3];
    float normal[3][3];
    float uv[3][2];
    int32_t texture;  // index into Imported::textures, or -1
};

// A base-colour texture a material of the model shows: a file it names, or
// one the model carries (a GLB's or FBX's embedded picture).
struct ModelTexture {
    std::string name;  // as the model names it (embedded: its own name, if any)
    bool embedded = false;
    // Embedded: the file's bytes (PNG, JPEG, ...) when compressed; for a
    // picture stored as texels, width × height RGB pixels, bottom row first.
    std::string bytes;
    int32_t width = 0, height = 0;  // nonzero for texels only
    std::string problem;            // why it cannot be used, when not
};

struct ImportRequest {
    bool normals = false;          // corner normals wanted (glimkit mesh --smooth)
    bool remakeNormals = false;    // made from the geometry even where the file has some (--crease)
    double creaseDegrees = 60;     // edges sharper than this stay sharp where normals are made
    bool anyFolder = false;        // the model may name files outside its folder
    bool madeByBlender = false;    // a PLY from Blender, which is z-up
    uint64_t maxTriangles = 0;     // more is refused before anything is sent
    uint64_t maxTextureBytes = 0;  // embedded pictures past this are not sent
};

// What the import hands back across the process boundary.
struct Imported {
    std::string problem;
    bool zUp = false;
    std::string upReason;  // why that axis, for the comment line
    // The files the model named that were not read (RegularFilesOnly::refused).
    std::vector<std::string> refused;
    // Whose corner normals the triangles carry: the file's, or made here.
    uint64_t fileNormals = 0;
    uint64_t madeNormals = 0;
    uint64_t fileFaceNormals = 0;  // triangles whose file normals are their face's own
    std::vector<Triangle> triangles;
    std::vector<ModelTexture> textures;
};

// Imports `file` (triangulated, node transforms and the file's unit applied,
// the file's vertex order kept) and collects its triangles.
Imported importModel(const std::string& file, const ImportRequest& request);

// The answer as bytes and back; decode fails on anything malformed.
std::string encodeImported(const Imported& model);
bool decodeImported(const std::string& bytes, Imported& model);
