#include "kit/mesh_to_scene.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <limits>
#include <vector>

#include "kit/shortest.h"
#include "scene/printable.h"
#include "scene/scene_tables.h"

namespace {

struct Corner {
    float v[3];
};

struct Triangle {
    Corner corner[3];
};

// Rotates a z-up model to y-up by a quarter turn about x: y ← z, z ← −y.
// (Swapping y and z instead would mirror the model and turn every
// triangle's front away from where it faced.)
Corner yUp(const Corner& c) { return Corner{{c.v[0], c.v[2], -c.v[1]}}; }

void collect(const aiScene* scene, const aiNode* node, std::vector<Triangle>& out) {
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;  // points and lines
            Triangle t;
            for (int k = 0; k < 3; ++k) {
                const aiVector3D& p = mesh->mVertices[face.mIndices[k]];
                t.corner[k] = Corner{{p.x, p.y, p.z}};
            }
            out.push_back(t);
        }
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) collect(scene, node->mChildren[c], out);
}

// (b − a) × (c − b) in doubles, as the reader derives the face normal.
bool hasArea(const double p[3][3]) {
    const double e0[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double e1[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
    const double n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
    return std::isfinite(n[0] + n[1] + n[2]) && (n[0] != 0 || n[1] != 0 || n[2] != 0);
}

}  // namespace

MeshResult meshToScene(const std::string& modelFile, const MeshOptions& options) {
    MeshResult result;
    Assimp::Importer importer;
    // Triangulate only: nothing that reorders corners or faces. Node
    // transforms are baked into the vertices.
    const aiScene* scene = importer.ReadFile(modelFile, aiProcess_Triangulate | aiProcess_PreTransformVertices);
    if (scene == nullptr || scene->mRootNode == nullptr) {
        result.problem = std::string("cannot read the model: ") + importer.GetErrorString();
        return result;
    }
    std::vector<Triangle> triangles;
    collect(scene, scene->mRootNode, triangles);
    if (options.zUp) {
        for (Triangle& t : triangles) {
            for (Corner& c : t.corner) c = yUp(c);
        }
    }

    // The fit: one scale for all axes, the model centred in the box.
    double scale = 1, shift[3] = {0, 0, 0};
    if (options.fit && !triangles.empty()) {
        double low[3], high[3];
        for (int a = 0; a < 3; ++a) {
            low[a] = std::numeric_limits<double>::infinity();
            high[a] = -std::numeric_limits<double>::infinity();
        }
        for (const Triangle& t : triangles) {
            for (const Corner& c : t.corner) {
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], static_cast<double>(c.v[a]));
                    high[a] = std::max(high[a], static_cast<double>(c.v[a]));
                }
            }
        }
        scale = std::numeric_limits<double>::infinity();
        for (int a = 0; a < 3; ++a) {
            const double size = high[a] - low[a];
            if (size > 0) scale = std::min(scale, (options.fitHigh[a] - options.fitLow[a]) / size);
        }
        if (!std::isfinite(scale)) scale = 1;  // a single point: only moved
        for (int a = 0; a < 3; ++a) {
            shift[a] = (options.fitLow[a] + options.fitHigh[a]) / 2 - scale * (low[a] + high[a]) / 2;
        }
    }

    std::string body;
    for (const Triangle& t : triangles) {
        double p[3][3];
        std::string corners[3];
        for (int k = 0; k < 3; ++k) {
            std::string coordinates[3];
            for (int a = 0; a < 3; ++a) {
                if (options.fit) {
                    p[k][a] = shift[a] + scale * static_cast<double>(t.corner[k].v[a]);
                    coordinates[a] = shortestDecimal(p[k][a]);
                } else {
                    p[k][a] = t.corner[k].v[a];
                    coordinates[a] = shortestDecimal(t.corner[k].v[a]);
                }
            }
            corners[k] = "<" + coordinates[0] + ", " + coordinates[1] + ", " + coordinates[2] + ">";
        }
        if (!hasArea(p)) {
            ++result.degenerate;
            continue;
        }
        body += "triangle { " + corners[0] + ", " + corners[1] + ", " + corners[2] + " }\n";
        ++result.triangles;
    }
    if (result.triangles > maxObjects) {
        result.problem = "the model has " + std::to_string(result.triangles) + " triangles; a scene holds at most " +
                         std::to_string(maxObjects) + " primitives";
        return result;
    }
    const size_t slash = modelFile.rfind('/');
    const std::string name = printable(modelFile.substr(slash == std::string::npos ? 0 : slash + 1));
    result.text = "# " + std::to_string(result.triangles) + " triangles from " + name +
                  " by glimkit mesh: place after your own material statement\n" + body;
    result.ok = true;
    return result;
}
