/*
 * Runs the import library on one model, turns its placed meshes into a flat list of triangles, and
 * packs that answer into bytes and back. importModel reads through RegularFilesOnly, guesses which
 * way is up, walks the node tree for meshes, refuses too many triangles and makes normals where
 * meshes lack them. collect then copies each triangle with its normals and texture coordinates,
 * finding textures through meshTexture and takeEmbedded. encodeImported writes fields in the order
 * decodeImported reads them. Triangles travel as raw memory, so both ends need the same Triangle
 * layout, and decoding checks every length and texture index.
 */
#include "kit/model_import.h"

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <map>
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
    // FBX metadata UpAxis 2 means z-up; any other value read means y-up. Formats not setting zUp
    // below leave it as Imported starts it.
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
        // A null child is skipped. The seen set makes a node reachable by two paths contribute its
        // meshes once, and stops a cycle looping for ever.
        if (node == nullptr || !seen.insert(node).second) continue;
        for (unsigned m = 0; m < node->mNumMeshes; ++m) {
            if (node->mMeshes[m] >= scene->mNumMeshes) {
                out.problem = "a node names mesh " + std::to_string(node->mMeshes[m]) + " of " +
                              std::to_string(scene->mNumMeshes);
                return false;
            }
            meshes.push_back(scene->mMeshes[node->mMeshes[m]]);
        }
        // Children are pushed last first, so the first child is popped next and the order stays
        // depth-first in file order. Children A, B, C are pushed C, B, A, and A is visited next.
        for (unsigned c = node->mNumChildren; c-- > 0;) pending.push_back(node->mChildren[c]);
    }
    return true;
}

// Whether a triangle's three normals all point along its face.
bool normalsAreTheFace(const Triangle& t) {
    auto point = [](const float(&p)[3]) { return Vector(p[0], p[1], p[2]); };
    // The cross product of two edges follows the corner order, so it points to the side the file's
    // winding makes the front.
    const Vector face = (point(t.corner[1]) - point(t.corner[0])).cross(point(t.corner[2]) - point(t.corner[1]));
    const double faceLength = face.length();
    // The negated test also sends a NaN length here.
    if (!(faceLength > 0)) return true;  // no face to differ from
    for (const auto& n : t.normal) {
        const Vector normal = point(n);
        // Written as a negation so a NaN, from a zero-length normal dividing 0 by 0, counts as a
        // mismatch rather than a match.
        if (!(face.dot(normal) / (faceLength * normal.length()) > sameDirection)) return false;
    }
    return true;
}

// An embedded picture as the answer carries it: a compressed file's bytes,
// or texels turned into RGB rows, bottom first (the import library stores
// them top first).
void takeEmbedded(const aiTexture& picture, ModelTexture& texture, uint64_t& budget) {
    texture.embedded = true;
    if (picture.mFilename.length > 0) texture.name = picture.mFilename.C_Str();
    // A height of 0 marks a compressed picture whose width is its byte count. Otherwise width
    // times height texels become 3 bytes each; 2 by 3 texels take 18 bytes.
    const bool compressed = picture.mHeight == 0;
    const uint64_t size = compressed ? picture.mWidth : uint64_t{picture.mWidth} * picture.mHeight * 3;
    if (picture.pcData == nullptr || size == 0) {
        texture.problem = "the model carries it without its picture";
        return;
    }
    // The budget is shared by every picture of one import and is spent only by those taken, so one
    // large picture can leave later ones without bytes.
    if (size > budget) {
        texture.problem = "the pictures the model carries are too large to take";
        return;
    }
    budget -= size;
    if (compressed) {
        texture.bytes.assign(reinterpret_cast<const char*>(picture.pcData), picture.mWidth);
        return;
    }
    texture.width = static_cast<int32_t>(picture.mWidth);
    texture.height = static_cast<int32_t>(picture.mHeight);
    texture.bytes.resize(size);
    for (unsigned row = 0; row < picture.mHeight; ++row) {
        // Output row 0 comes from the last source row, which turns the order bottom first. Alpha
        // is dropped.
        const aiTexel* from = picture.pcData + size_t{picture.mHeight - 1 - row} * picture.mWidth;
        char* to = texture.bytes.data() + size_t{row} * picture.mWidth * 3;
        for (unsigned x = 0; x < picture.mWidth; ++x) {
            to[3 * x] = static_cast<char>(from[x].r);
            to[3 * x + 1] = static_cast<char>(from[x].g);
            to[3 * x + 2] = static_cast<char>(from[x].b);
        }
    }
}

// The base-colour texture of a mesh's material and the coordinate set it
// uses: the texture's index in out.textures (each named picture once), or
// -1 when the mesh shows none or lacks the coordinates.
int32_t meshTexture(const aiScene* scene, const aiMesh* mesh, std::map<std::string, int32_t>& known, uint64_t& budget,
                    Imported& out, unsigned& channel) {
    if (mesh->mMaterialIndex >= scene->mNumMaterials) return -1;
    const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
    aiString path;
    unsigned uvIndex = 0;
    bool found = false;
    // Base colour is tried before diffuse, and the first type with a non-empty path wins.
    for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
        if (material->GetTextureCount(type) > 0 &&
            material->GetTexture(type, 0, &path, nullptr, &uvIndex) == aiReturn_SUCCESS && path.length > 0) {
            found = true;
            break;
        }
    }
    // A texture whose coordinate set the mesh lacks makes the mesh untextured. channel is set only
    // after this check, so it always names an existing set.
    if (!found || uvIndex >= AI_MAX_NUMBER_OF_TEXTURECOORDS || mesh->mTextureCoords[uvIndex] == nullptr) return -1;
    channel = uvIndex;
    const std::string name = path.C_Str();
    // Meshes naming the same path share one index, and the picture is taken and charged to the
    // budget once.
    if (const auto at = known.find(name); at != known.end()) return at->second;
    ModelTexture texture;
    texture.name = name;
    if (const aiTexture* picture = scene->GetEmbeddedTexture(path.C_Str())) {
        takeEmbedded(*picture, texture, budget);
    } else if (name[0] == '*') {
        texture.embedded = true;
        texture.problem = "the model names a picture of its own that it does not carry";
    }
    // The texture is listed even when it has a problem, so its triangles still refer to a valid
    // index.
    const auto index = static_cast<int32_t>(out.textures.size());
    out.textures.push_back(std::move(texture));
    known.emplace(name, index);
    return index;
}

// Every triangle of the placed meshes; with normals, which are the file's;
// with its texture coordinates where its material shows a texture.
bool collect(const aiScene* scene, const std::vector<const aiMesh*>& meshes, const std::vector<bool>& fileNormals,
             const ImportRequest& request, Imported& out) {
    const bool wantNormals = request.normals;
    std::map<std::string, int32_t> known;
    uint64_t budget = request.maxTextureBytes;
    for (size_t m = 0; m < meshes.size(); ++m) {
        const aiMesh* mesh = meshes[m];
        const bool normals = wantNormals && mesh->mNormals != nullptr;
        unsigned channel = 0;
        const int32_t texture = meshTexture(scene, mesh, known, budget, out, channel);
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            // Faces of 1 or 2 indices are skipped. They still counted in importModel's triangle
            // total.
            if (face.mNumIndices != 3) continue;  // points and lines
            // Value-initialised, so uv and normal stay zero where the mesh has none.
            Triangle t{};
            t.texture = texture;
            for (int k = 0; k < 3; ++k) {
                const unsigned index = face.mIndices[k];
                if (index >= mesh->mNumVertices) {
                    out.problem = "face " + std::to_string(f) + " names vertex " + std::to_string(index) +
                                  ", but its mesh has " + std::to_string(mesh->mNumVertices) + " vertices";
                    // Triangles already appended remain in out.triangles alongside the problem.
                    return false;
                }
                const aiVector3D& p = mesh->mVertices[index];
                t.corner[k][0] = p.x;
                t.corner[k][1] = p.y;
                t.corner[k][2] = p.z;
                if (texture >= 0) {
                    t.uv[k][0] = mesh->mTextureCoords[channel][index].x;
                    t.uv[k][1] = mesh->mTextureCoords[channel][index].y;
                }
                if (normals) {
                    const aiVector3D& n = mesh->mNormals[index];
                    t.normal[k][0] = n.x;
                    t.normal[k][1] = n.y;
                    t.normal[k][2] = n.z;
                }
            }
            // Counted per triangle: file normals, those lying along their face, or normals the
            // library made.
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
    // The importer takes ownership of the handler. files stays usable while importer lives, which
    // covers the refused() copy below.
    auto* files = new RegularFilesOnly(file, request.anyFolder);
    importer.SetIOHandler(files);
    // Triangulate only: nothing that reorders corners or faces. Node
    // transforms, and the file's unit (an FBX in centimetres), are baked
    // into the vertices.
    unsigned steps = aiProcess_Triangulate | aiProcess_PreTransformVertices | aiProcess_GlobalScale;
    // Set unconditionally because smoothing may run in the first read, under remakeNormals, or
    // later through ApplyPostProcessing. Both read this angle.
    importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, static_cast<float>(request.creaseDegrees));
    if (request.normals && request.remakeNormals) steps |= aiProcess_DropNormals | aiProcess_GenSmoothNormals;
    const aiScene* scene = importer.ReadFile(file, steps);
    // Copied before the null check, so a failed read still reports the files it was refused.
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
    // Faces after triangulation, including any points or lines, so this can exceed the triangles
    // collect keeps. It errs toward refusing.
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
        // Under remakeNormals the file's normals were dropped and remade, so no mesh counts as
        // carrying its own.
        fileNormals.push_back(!request.remakeNormals && mesh->mNormals != nullptr);
        missing = missing || mesh->mNormals == nullptr;
    }
    if (request.normals && missing) {
        // The scene pointer may change, so the mesh list is rebuilt from the returned scene.
        // fileNormals was recorded before, so it still says which meshes brought normals.
        scene = importer.ApplyPostProcessing(aiProcess_GenSmoothNormals);
        meshes.clear();
        if (scene == nullptr || !placedMeshes(scene, meshes, out)) {
            // A problem set by placedMeshes is kept over the library's message.
            if (out.problem.empty()) out.problem = std::string("cannot make its normals: ") + importer.GetErrorString();
            return out;
        }
    }
    collect(scene, meshes, fileNormals, request, out);
    return out;
}

namespace {

// The answer's bytes: numbers as 64-bit words, texts as their length and
// bytes, the triangles as they lie in memory.
class AnswerWriter {
public:
    // Values are written in native byte order and width, and readable only by a build that
    // matches.
    void number(uint64_t value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void text(const std::string& value) {
        number(value.size());
        bytes += value;
    }
    std::string bytes;
};

class AnswerReader {
public:
    explicit AnswerReader(const std::string& bytes) : bytes_(bytes) {}
    bool number(uint64_t& value) {
        // at_ never exceeds the size, so this subtraction cannot wrap.
        if (bytes_.size() - at_ < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool text(std::string& value) {
        uint64_t size = 0;
        // Compares against the bytes remaining rather than adding to at_, so a huge size cannot
        // overflow the check.
        if (!number(size) || size > bytes_.size() - at_) return false;
        value = bytes_.substr(at_, size);
        at_ += size;
        return true;
    }
    bool rest(void* to, uint64_t size) {
        // The remainder must be exactly the triangles, so trailing or missing bytes fail the
        // decode.
        if (size != bytes_.size() - at_) return false;
        if (size > 0) std::memcpy(to, bytes_.data() + at_, size);
        at_ += size;
        return true;
    }

private:
    // A reference: the string decoded must outlive the reader.
    const std::string& bytes_;
    size_t at_ = 0;
};

}  // namespace

std::string encodeImported(const Imported& m) {
    AnswerWriter out;
    out.text(m.problem);
    out.text(m.upReason);
    out.number(m.refused.size());
    for (const std::string& r : m.refused) out.text(r);
    out.number(m.zUp ? 1 : 0);
    out.number(m.fileNormals);
    out.number(m.madeNormals);
    out.number(m.fileFaceNormals);
    out.number(m.textures.size());
    for (const ModelTexture& t : m.textures) {
        out.text(t.name);
        out.number(t.embedded ? 1 : 0);
        out.text(t.bytes);
        // Widths go through uint32_t and are zero-extended into the 64-bit word.
        out.number(static_cast<uint32_t>(t.width));
        out.number(static_cast<uint32_t>(t.height));
        out.text(t.problem);
    }
    out.number(m.triangles.size());
    if (!m.triangles.empty()) {
        out.bytes.append(reinterpret_cast<const char*>(m.triangles.data()), m.triangles.size() * sizeof(Triangle));
    }
    return std::move(out.bytes);
}

bool decodeImported(const std::string& bytes, Imported& m) {
    AnswerReader in(bytes);
    uint64_t count = 0, flag = 0;
    // Each entry takes at least 8 bytes, so a count above the byte total cannot be real. Rejecting
    // it keeps assign from allocating for a forged count.
    if (!in.text(m.problem) || !in.text(m.upReason) || !in.number(count) || count > bytes.size()) return false;
    m.refused.assign(count, std::string());
    for (std::string& r : m.refused) {
        if (!in.text(r)) return false;
    }
    if (!in.number(flag) || !in.number(m.fileNormals) || !in.number(m.madeNormals) || !in.number(m.fileFaceNormals))
        return false;
    m.zUp = flag != 0;
    if (!in.number(count) || count > bytes.size()) return false;
    m.textures.assign(count, ModelTexture());
    for (ModelTexture& t : m.textures) {
        uint64_t width = 0, height = 0;
        if (!in.text(t.name) || !in.number(flag) || !in.text(t.bytes) || !in.number(width) || !in.number(height) ||
            !in.text(t.problem)) {
            return false;
        }
        t.embedded = flag != 0;
        // Texels: exactly their rows.
        const bool texels = width > 0 || height > 0;
        if (texels && (width == 0 || width > INT32_MAX || height > INT32_MAX || t.bytes.size() % 3 != 0 ||
                       t.bytes.size() / 3 % width != 0 || t.bytes.size() / 3 / width != height)) {
            return false;
        }
        t.width = static_cast<int32_t>(width);
        t.height = static_cast<int32_t>(height);
    }
    // The triangle count is bounded by what the bytes can hold before resize allocates for it.
    if (!in.number(count) || count > bytes.size() / sizeof(Triangle)) return false;
    m.triangles.resize(count);
    if (!in.rest(m.triangles.data(), count * sizeof(Triangle))) return false;
    for (const Triangle& t : m.triangles) {
        // Each index must be -1 or name a decoded texture, so callers can index textures without
        // their own check.
        if (t.texture < -1 || t.texture >= static_cast<int64_t>(m.textures.size())) return false;
    }
    return true;
}
