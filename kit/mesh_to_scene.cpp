#include "kit/mesh_to_scene.h"

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "kit/model_files.h"
#include "kit/sandbox.h"
#include "kit/shortest.h"
#include "math/vector.h"
#include "scene/scene_tables.h"
#include "util/paths.h"
#include "util/printable.h"

namespace {

// One triangle as the importer gives it, in the model's own frame: corner
// positions, and corner normals when they are wanted.
struct Triangle {
    float corner[3][3];
    float normal[3][3];
};

// What the import hands back across the process boundary.
struct Imported {
    std::string problem;
    bool zUp = false;
    std::string upReason;  // why that axis, for the comment line
    std::vector<Triangle> triangles;
};

// Which way up a file's model stands when nobody says: by the format's
// definition or custom, or by what the file's header says (FBX).
void guessUp(const std::string& extension, const aiScene* scene, Imported& out) {
    int32_t axis = 1;
    if (extension == "fbx" && scene->mMetaData != nullptr && scene->mMetaData->Get("UpAxis", axis)) {
        out.zUp = axis == 2;
        out.upReason = "as its header says";
    } else if (extension == "stl") {
        out.zUp = true;
        out.upReason = "STL's usual";
    } else if (extension == "gltf" || extension == "glb") {
        out.upReason = "glTF's rule";
    } else if (extension == "obj") {
        out.upReason = "OBJ's usual";
    } else if (extension == "ply") {
        out.upReason = "PLY's usual";
    } else {
        out.upReason = "the default";
    }
}

// Every triangle of every mesh the node tree places, in tree order (a node's
// meshes, then its children). Iterative, so a deep tree cannot exhaust the
// stack; a node seen twice is not followed again.
bool collect(const aiScene* scene, bool wantNormals, Imported& out) {
    std::vector<const aiNode*> pending{scene->mRootNode};
    std::unordered_set<const aiNode*> seen;
    while (!pending.empty()) {
        const aiNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr || !seen.insert(node).second) continue;
        for (unsigned m = 0; m < node->mNumMeshes; ++m) {
            if (node->mMeshes[m] >= scene->mNumMeshes) {
                out.problem = "a node names mesh " + std::to_string(node->mMeshes[m]) + " of " +
                              std::to_string(scene->mNumMeshes);
                return false;
            }
            const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
            const bool normals = wantNormals && mesh->mNormals != nullptr;
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                if (face.mNumIndices != 3) continue;  // points and lines
                Triangle t{};
                for (int k = 0; k < 3; ++k) {
                    const unsigned index = face.mIndices[k];
                    if (index >= mesh->mNumVertices) {
                        out.problem = "face " + std::to_string(f) + " names vertex " + std::to_string(index) +
                                      ", but its mesh has " + std::to_string(mesh->mNumVertices) + " vertices";
                        return false;
                    }
                    const aiVector3D& p = mesh->mVertices[index];
                    t.corner[k][0] = p.x;
                    t.corner[k][1] = p.y;
                    t.corner[k][2] = p.z;
                    if (normals) {
                        const aiVector3D& n = mesh->mNormals[index];
                        t.normal[k][0] = n.x;
                        t.normal[k][1] = n.y;
                        t.normal[k][2] = n.z;
                    }
                }
                out.triangles.push_back(t);
            }
        }
        for (unsigned c = node->mNumChildren; c-- > 0;) pending.push_back(node->mChildren[c]);
    }
    return true;
}

Imported importModel(const std::string& file, const MeshOptions& options) {
    Imported out;
    Assimp::Importer importer;
    importer.SetIOHandler(new RegularFilesOnly);
    // Triangulate only: nothing that reorders corners or faces. Node
    // transforms are baked into the vertices.
    unsigned steps = aiProcess_Triangulate | aiProcess_PreTransformVertices;
    const std::string extension = lowerExtension(file);
    if (options.smooth) {
        // Normals where the model has none, smoothed across edges flatter
        // than the crease angle. An STL file's normals are its facets'
        // (the format has no others): they are dropped and made anew.
        steps |= aiProcess_GenSmoothNormals;
        if (extension == "stl") steps |= aiProcess_DropNormals;
        importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, static_cast<float>(options.creaseDegrees));
    }
    const aiScene* scene = importer.ReadFile(file, steps);
    if (scene == nullptr || scene->mRootNode == nullptr) {
        out.problem = std::string("cannot read the model: ") + importer.GetErrorString();
        return out;
    }
    guessUp(extension, scene, out);
    collect(scene, options.smooth, out);
    return out;
}

// The import's answer as bytes and back: the problem, or the up guess and
// the triangles.
std::string encode(const Imported& m) {
    std::string bytes;
    auto put = [&bytes](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
    const uint64_t sizes[3] = {m.problem.size(), m.upReason.size(), m.triangles.size()};
    put(sizes, sizeof sizes);
    bytes += m.problem;
    bytes += m.upReason;
    bytes.push_back(m.zUp ? 'z' : 'y');
    if (!m.triangles.empty()) put(m.triangles.data(), m.triangles.size() * sizeof(Triangle));
    return bytes;
}

bool decode(const std::string& bytes, Imported& m) {
    uint64_t sizes[3];
    if (bytes.size() < sizeof sizes) return false;
    std::memcpy(sizes, bytes.data(), sizeof sizes);
    const uint64_t rest = bytes.size() - sizeof sizes;
    if (sizes[0] > rest || sizes[1] > rest - sizes[0] || rest - sizes[0] - sizes[1] < 1) return false;
    const uint64_t triangleBytes = rest - sizes[0] - sizes[1] - 1;
    if (triangleBytes != sizes[2] * sizeof(Triangle)) return false;
    size_t at = sizeof sizes;
    m.problem = bytes.substr(at, sizes[0]);
    at += sizes[0];
    m.upReason = bytes.substr(at, sizes[1]);
    at += sizes[1];
    m.zUp = bytes[at++] == 'z';
    m.triangles.resize(sizes[2]);
    if (sizes[2] > 0) std::memcpy(m.triangles.data(), bytes.data() + at, triangleBytes);
    return true;
}

// A point or direction of the model in the scene's frame (see the header):
// exact, so the floats stay the importer's floats.
void toSceneFrame(const float in[3], bool zUp, float out[3]) {
    out[0] = in[0];
    out[1] = zUp ? in[2] : in[1];
    out[2] = zUp ? in[1] : -in[2];
}

// (b − a) × (c − b) of the corners p[0], p[1], p[2], as the reader derives
// the face normal.
Vector faceCross(const double p[3][3]) {
    const Vector a(p[0][0], p[0][1], p[0][2]);
    const Vector b(p[1][0], p[1][1], p[1][2]);
    const Vector c(p[2][0], p[2][1], p[2][2]);
    return (b - a).cross(c - b);
}

bool hasArea(const Vector& n) { return std::isfinite(n.x + n.y + n.z) && (n.x != 0 || n.y != 0 || n.z != 0); }

bool usableNormal(const float n[3]) {
    const double length = std::sqrt(static_cast<double>(n[0]) * n[0] + static_cast<double>(n[1]) * n[1] +
                                    static_cast<double>(n[2]) * n[2]);
    return std::isfinite(length) && length > 0;
}

std::string vectorText(const std::string (&c)[3]) { return "<" + c[0] + ", " + c[1] + ", " + c[2] + ">"; }

// A name for the comment line: escaped, and short enough that the line stays
// within what the reader skips as one comment.
std::string shownName(const std::string& file) {
    constexpr size_t longest = 40;
    std::string name(baseName(file));
    if (name.size() > longest) name = name.substr(0, longest - 3) + "...";
    return printable(name);
}

}  // namespace

MeshResult meshToScene(const std::string& modelFile, const MeshOptions& options) {
    MeshResult result;
    if (const std::string problem = headerProblem(modelFile); !problem.empty()) {
        result.problem = "cannot read the model: " + problem;
        return result;
    }
    const SandboxResult run = runSandboxed([&] { return encode(importModel(modelFile, options)); });
    Imported model;
    if (!run.ok) {
        result.problem = "the import " + run.failure;
        return result;
    }
    if (!decode(run.output, model)) {
        result.problem = "the import gave an answer that could not be read";
        return result;
    }
    if (!model.problem.empty()) {
        result.problem = model.problem;
        return result;
    }
    const bool zUp = options.up == UpAxis::fromFile ? model.zUp : options.up == UpAxis::z;

    // Into the scene's frame, two corners changing places.
    std::vector<Triangle> triangles(model.triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        static constexpr int order[3] = {0, 2, 1};
        for (int k = 0; k < 3; ++k) {
            toSceneFrame(model.triangles[i].corner[order[k]], zUp, triangles[i].corner[k]);
            toSceneFrame(model.triangles[i].normal[order[k]], zUp, triangles[i].normal[k]);
        }
    }

    // The fit: one scale for all axes, centred in x and z, resting on the
    // box's floor.
    double scale = 1, shift[3] = {0, 0, 0};
    if (options.fit && !triangles.empty()) {
        double low[3], high[3];
        for (int a = 0; a < 3; ++a) {
            low[a] = std::numeric_limits<double>::infinity();
            high[a] = -std::numeric_limits<double>::infinity();
        }
        for (const Triangle& t : triangles) {
            for (const auto& c : t.corner) {
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], static_cast<double>(c[a]));
                    high[a] = std::max(high[a], static_cast<double>(c[a]));
                }
            }
        }
        scale = std::numeric_limits<double>::infinity();
        for (int a = 0; a < 3; ++a) {
            const double size = high[a] - low[a];
            if (size > 0) scale = std::min(scale, (options.fitHigh[a] - options.fitLow[a]) / size);
        }
        if (!std::isfinite(scale)) scale = 1;  // a single point: only moved
        for (int a : {0, 2}) shift[a] = (options.fitLow[a] + options.fitHigh[a]) / 2 - scale * (low[a] + high[a]) / 2;
        shift[1] = options.fitLow[1] - scale * low[1];
    }

    std::string body;
    for (const Triangle& t : triangles) {
        double p[3][3];
        std::string corners[3];
        for (int k = 0; k < 3; ++k) {
            std::string coordinates[3];
            for (int a = 0; a < 3; ++a) {
                if (options.fit) {
                    p[k][a] = shift[a] + scale * static_cast<double>(t.corner[k][a]);
                    coordinates[a] = shortestDecimal(p[k][a]);
                } else {
                    p[k][a] = t.corner[k][a];
                    coordinates[a] = shortestDecimal(t.corner[k][a]);
                }
            }
            corners[k] = vectorText(coordinates);
        }
        const Vector face = faceCross(p);
        if (!hasArea(face)) {
            ++result.degenerate;
            continue;
        }
        if (options.smooth) {
            // A corner without a usable normal takes the face's.
            const double faceLength = face.length();
            const double faceAxes[3] = {face.x, face.y, face.z};
            body += "smooth_triangle { ";
            for (int k = 0; k < 3; ++k) {
                std::string n[3];
                for (int a = 0; a < 3; ++a) {
                    n[a] = usableNormal(t.normal[k]) ? shortestDecimal(t.normal[k][a])
                                                     : shortestDecimal(faceAxes[a] / faceLength);
                }
                body += corners[k] + ", " + vectorText(n) + (k < 2 ? ", " : " }\n");
            }
        } else {
            body += "triangle { " + corners[0] + ", " + corners[1] + ", " + corners[2] + " }\n";
        }
        ++result.triangles;
    }
    if (result.triangles == 0) {
        result.problem = result.degenerate > 0 ? "the model has no triangle with area"
                                               : "the model has no triangles (only points or lines, or nothing)";
        return result;
    }
    if (result.triangles > maxObjects) {
        result.problem = "the model has " + std::to_string(result.triangles) + " triangles; a scene holds at most " +
                         std::to_string(maxObjects) + " primitives";
        return result;
    }
    // The first line says which way up the model was read and how to change
    // it; both stay within the length the reader skips as one comment.
    std::string upNote;
    if (options.up == UpAxis::fromFile) {
        upNote = std::string(zUp ? "read z-up (" : "read y-up (") + model.upReason +
                 "; if it does not stand upright: --up " + (zUp ? "y" : "z") + ")";
    } else {
        upNote = zUp ? "read z-up (--up z)" : "read y-up (--up y)";
    }
    result.text = "# " + std::to_string(result.triangles) + " triangles from " + shownName(modelFile) + ", " + upNote +
                  "\n# by glimkit mesh: place after your own material statement\n" + body;
    result.ok = true;
    return result;
}
