#include "kit/model_import.h"

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "kit/model_files.h"
#include "math/vector.h"
#include "util/paths.h"

namespace {

// A file normal within this angle of its face's normal counts as the face's
// own (cos 0.5°).
constexpr double sameDirection = 0.99996;

// Which way up a file's model stands when nobody says: by the format's
// definition or custom, or by what the file's header says (FBX, a PLY from
// Blender).
void guessUp(const std::string& extension, const aiScene* scene, bool madeByBlender, Imported& out) {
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
    } else if (extension == "ply" && madeByBlender) {
        out.zUp = true;
        out.upReason = "Blender's export";
    } else if (extension == "ply") {
        out.upReason = "PLY's usual";
    } else {
        out.upReason = "the default";
    }
}

// The placed meshes, in tree order (a node's meshes, then its children).
// Iterative, so a deep tree cannot exhaust the stack; a node seen twice is
// not followed again.
bool placedMeshes(const aiScene* scene, std::vector<const aiMesh*>& meshes, Imported& out) {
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
            meshes.push_back(scene->mMeshes[node->mMeshes[m]]);
        }
        for (unsigned c = node->mNumChildren; c-- > 0;) pending.push_back(node->mChildren[c]);
    }
    return true;
}

// Whether a triangle's three normals all point along its face.
bool normalsAreTheFace(const Triangle& t) {
    auto point = [](const float(&p)[3]) { return Vector(p[0], p[1], p[2]); };
    const Vector face = (point(t.corner[1]) - point(t.corner[0])).cross(point(t.corner[2]) - point(t.corner[1]));
    const double faceLength = face.length();
    if (!(faceLength > 0)) return true;  // no face to differ from
    for (const auto& n : t.normal) {
        const Vector normal = point(n);
        if (!(face.dot(normal) / (faceLength * normal.length()) > sameDirection)) return false;
    }
    return true;
}

// Every triangle of the placed meshes; with normals, which are the file's.
bool collect(const std::vector<const aiMesh*>& meshes, const std::vector<bool>& fileNormals, bool wantNormals,
             Imported& out) {
    for (size_t m = 0; m < meshes.size(); ++m) {
        const aiMesh* mesh = meshes[m];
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
            if (normals && fileNormals[m]) {
                ++out.fileNormals;
                if (normalsAreTheFace(t)) ++out.fileFaceNormals;
            } else if (normals) {
                ++out.madeNormals;
            }
            out.triangles.push_back(t);
        }
    }
    return true;
}

}  // namespace

Imported importModel(const std::string& file, const ImportRequest& request) {
    Imported out;
    Assimp::Importer importer;
    auto* files = new RegularFilesOnly(file, request.anyFolder);
    importer.SetIOHandler(files);
    // Triangulate only: nothing that reorders corners or faces. Node
    // transforms, and the file's unit (an FBX in centimetres), are baked
    // into the vertices.
    unsigned steps = aiProcess_Triangulate | aiProcess_PreTransformVertices | aiProcess_GlobalScale;
    importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, static_cast<float>(request.creaseDegrees));
    if (request.normals && request.remakeNormals) steps |= aiProcess_DropNormals | aiProcess_GenSmoothNormals;
    const aiScene* scene = importer.ReadFile(file, steps);
    out.refused = files->refused();
    if (scene == nullptr || scene->mRootNode == nullptr) {
        out.problem = std::string("cannot read the model: ") + importer.GetErrorString();
        return out;
    }
    guessUp(lowerExtension(file), scene, request.madeByBlender, out);
    std::vector<const aiMesh*> meshes;
    if (!placedMeshes(scene, meshes, out)) return out;
    // Counted before anything large is made or sent.
    uint64_t triangles = 0;
    for (const aiMesh* mesh : meshes) triangles += mesh->mNumFaces;
    if (triangles > request.maxTriangles) {
        out.problem = "the model has " + std::to_string(triangles) + " triangles; a scene holds at most " +
                      std::to_string(request.maxTriangles) + " primitives";
        return out;
    }
    // The file's own normals where it has them; made, with the crease
    // angle, for the meshes without.
    std::vector<bool> fileNormals;
    bool missing = false;
    for (const aiMesh* mesh : meshes) {
        fileNormals.push_back(!request.remakeNormals && mesh->mNormals != nullptr);
        missing = missing || mesh->mNormals == nullptr;
    }
    if (request.normals && missing) {
        scene = importer.ApplyPostProcessing(aiProcess_GenSmoothNormals);
        meshes.clear();
        if (scene == nullptr || !placedMeshes(scene, meshes, out)) {
            if (out.problem.empty()) out.problem = std::string("cannot make its normals: ") + importer.GetErrorString();
            return out;
        }
    }
    collect(meshes, fileNormals, request.normals, out);
    return out;
}

std::string encodeImported(const Imported& m) {
    std::string bytes;
    auto put = [&bytes](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
    std::string refused;
    for (const std::string& r : m.refused) refused += r + '\n';
    const uint64_t sizes[] = {m.problem.size(), m.upReason.size(), refused.size(),    m.fileNormals,
                              m.madeNormals,    m.fileFaceNormals, m.triangles.size()};
    put(sizes, sizeof sizes);
    bytes += m.problem;
    bytes += m.upReason;
    bytes += refused;
    bytes.push_back(m.zUp ? 'z' : 'y');
    if (!m.triangles.empty()) put(m.triangles.data(), m.triangles.size() * sizeof(Triangle));
    return bytes;
}

bool decodeImported(const std::string& bytes, Imported& m) {
    uint64_t sizes[7];
    if (bytes.size() < sizeof sizes) return false;
    std::memcpy(sizes, bytes.data(), sizeof sizes);
    uint64_t rest = bytes.size() - sizeof sizes;
    for (int i = 0; i < 3; ++i) {
        if (sizes[i] > rest) return false;
        rest -= sizes[i];
    }
    if (rest < 1 || (rest - 1) / sizeof(Triangle) != sizes[6] || (rest - 1) % sizeof(Triangle) != 0) return false;
    size_t at = sizeof sizes;
    m.problem = bytes.substr(at, sizes[0]);
    at += sizes[0];
    m.upReason = bytes.substr(at, sizes[1]);
    at += sizes[1];
    const std::string refused = bytes.substr(at, sizes[2]);
    at += sizes[2];
    m.refused.clear();
    for (size_t start = 0, end; (end = refused.find('\n', start)) != std::string::npos; start = end + 1) {
        m.refused.push_back(refused.substr(start, end - start));
    }
    m.fileNormals = sizes[3];
    m.madeNormals = sizes[4];
    m.zUp = bytes[at++] == 'z';
    m.fileFaceNormals = sizes[5];
    m.triangles.resize(sizes[6]);
    if (sizes[6] > 0) std::memcpy(m.triangles.data(), bytes.data() + at, sizes[6] * sizeof(Triangle));
    return true;
}
