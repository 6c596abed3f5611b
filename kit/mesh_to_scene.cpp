#include "kit/mesh_to_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/glimkit.h"
#include "kit/model_header.h"
#include "kit/model_import.h"
#include "kit/sandbox.h"
#include "math/vector.h"
#include "scene/scene_tables.h"
#include "util/paths.h"
#include "util/printable.h"
#include "util/shortest.h"

namespace {

// What the import may take: a model of maxModelTriangles needs about a
// third of this.
constexpr size_t importMemoryBytes = size_t{3} << 30;
// The pictures a model carries, taken together, at most.
constexpr size_t embeddedTextureBytes = size_t{256} << 20;
// The answer of an import that keeps to maxModelTriangles, its pictures and
// its notes.
constexpr size_t answerBytes =
    (maxModelTriangles + size_t{1}) * sizeof(Triangle) + embeddedTextureBytes + (size_t{1} << 20);
// Names in the comment line stay this short, so the line stays within what
// the reader skips as one comment.
constexpr size_t longestShownName = 32;

// A point or direction of the model in the scene's frame (see the header):
// exact, so the floats stay the importer's floats.
void toSceneFrame(const float in[3], bool zUp, float out[3]) {
    out[0] = in[0];
    out[1] = zUp ? in[2] : in[1];
    out[2] = zUp ? in[1] : -in[2];
}

// (b − a) × (c − b) of the corners, as the reader derives the face normal.
Vector faceCross(const double (&p)[3][3]) {
    const Vector a(p[0][0], p[0][1], p[0][2]);
    const Vector b(p[1][0], p[1][1], p[1][2]);
    const Vector c(p[2][0], p[2][1], p[2][2]);
    return (b - a).cross(c - b);
}

bool hasArea(const Vector& n) { return std::isfinite(n.x + n.y + n.z) && (n.x != 0 || n.y != 0 || n.z != 0); }

bool usableNormal(const float n[3]) {
    return Vector(n[0], n[1], n[2]).length() > 0 && std::isfinite(Vector(n[0], n[1], n[2]).length());
}

std::string vectorText(const std::string (&c)[3]) { return "<" + c[0] + ", " + c[1] + ", " + c[2] + ">"; }

// A name for the comment line: escaped, and short.
std::string shownName(const std::string& file) {
    std::string name(baseName(file));
    if (name.size() > longestShownName) name = name.substr(0, longestShownName - 3) + "...";
    return printable(name);
}

std::string degrees(double angle) { return shortestDecimal(angle) + " degrees"; }

// Whose normals a smooth model carries, said in a comment line.
std::string normalsNote(const Imported& model, const MeshOptions& options) {
    const std::string crease = degrees(options.creaseDegrees);
    if (model.fileNormals == 0) {
        return options.remakeNormals
                   ? "# normals: made from the faces (--crease " + shortestDecimal(options.creaseDegrees) + ")\n"
                   : "# normals: made from the faces, edges sharper than " + crease + " kept (the file has none)\n";
    }
    std::string note = model.madeNormals == 0 ? "# normals: the file's" : "# normals: the file's where it has them";
    // Flat faces exported with their normals (STL always; Blender's OBJ and
    // glTF by default, shading flat): smooth statements would look flat.
    if (model.fileFaceNormals == model.fileNormals) {
        note += ", which are its faces' own, so it looks flat: --crease 60 makes smooth ones";
    } else if (2 * model.fileFaceNormals > model.fileNormals) {
        note += ", mostly its faces' own (" + std::to_string(model.fileFaceNormals) + " of " +
                std::to_string(model.fileNormals) + "), so it looks flat there: --crease 60 makes smooth ones";
    }
    return note + "\n";
}

// The model's triangles in the scene's frame, fitted into the box.
void placeTriangles(const Imported& model, bool zUp, const MeshOptions& options, MeshResult& result) {
    std::vector<Triangle> triangles(model.triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        // Into the scene's frame, two corners changing places.
        static constexpr int order[3] = {0, 2, 1};
        for (int k = 0; k < 3; ++k) {
            toSceneFrame(model.triangles[i].corner[order[k]], zUp, triangles[i].corner[k]);
            toSceneFrame(model.triangles[i].normal[order[k]], zUp, triangles[i].normal[k]);
            triangles[i].uv[k][0] = model.triangles[i].uv[order[k]][0];
            triangles[i].uv[k][1] = model.triangles[i].uv[order[k]][1];
        }
        triangles[i].texture = model.triangles[i].texture;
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
    for (const Triangle& t : triangles) {
        SceneTriangle s{};
        s.fitted = options.fit;
        s.texture = t.texture >= 0 && result.textures.textures[static_cast<size_t>(t.texture)].usable ? t.texture : -1;
        // A tiling texture's coordinates moved by whole tiles, into the first
        // (the lookup reads coordinates from 0 up the same as the image).
        double tile[2] = {0, 0};
        for (int a = 0; a < 2 && s.texture >= 0; ++a) {
            tile[a] = std::floor(std::min({t.uv[0][a], t.uv[1][a], t.uv[2][a]}));
            if (!std::isfinite(tile[a])) tile[a] = 0;
        }
        for (int k = 0; k < 3; ++k) {
            for (int a = 0; a < 2; ++a) s.uv[k][a] = static_cast<double>(t.uv[k][a]) - tile[a];
            for (int a = 0; a < 3; ++a) {
                s.corner[k][a] = options.fit ? shift[a] + scale * static_cast<double>(t.corner[k][a]) : t.corner[k][a];
                s.normal[k][a] = t.normal[k][a];
            }
        }
        if (!hasArea(faceCross(s.corner))) {
            ++result.degenerate;
            continue;
        }
        result.statements.push_back(s);
    }
    result.triangles = static_cast<int>(result.statements.size());
}

}  // namespace

MeshResult meshToScene(const std::string& modelFile, const MeshOptions& options) {
    MeshResult result;
    const ModelHeader header = readModelHeader(modelFile, maxModelTriangles);
    if (!header.problem.empty()) {
        result.problem = "cannot read the model: " + header.problem;
        return result;
    }
    if (header.triangles > static_cast<uint64_t>(maxModelTriangles)) {
        result.problem = "the model has at least " + std::to_string(header.triangles) +
                         " triangles; glimkit converts at most " + std::to_string(maxModelTriangles);
        return result;
    }
    ImportRequest request;
    request.normals = options.smooth;
    request.remakeNormals = options.remakeNormals;
    request.creaseDegrees = options.creaseDegrees;
    request.anyFolder = options.anyFolder;
    request.madeByBlender = header.madeByBlender;
    request.maxTriangles = maxModelTriangles;
    request.maxTextureBytes = embeddedTextureBytes;
    SandboxLimits limits;
    limits.memoryBytes = importMemoryBytes;
    limits.answerBytes = answerBytes;
    const SandboxResult run = runSandboxed([&] { return encodeImported(importModel(modelFile, request)); }, limits);
    Imported model;
    if (!run.ok) {
        result.problem = "the import " + run.failure;
        return result;
    }
    if (!decodeImported(run.output, model)) {
        result.problem = "the import gave an answer that could not be read";
        return result;
    }
    result.refused = model.refused;
    if (!model.problem.empty()) {
        result.problem = model.problem;
        return result;
    }
    const bool zUp = options.up == UpAxis::fromFile ? model.zUp : options.up == UpAxis::z;
    result.textures = resolveModelTextures(modelFile, model.textures, options.outputFolder, options.anyFolder);
    placeTriangles(model, zUp, options, result);
    if (result.triangles == 0) {
        result.problem = result.degenerate > 0 ? "the model has no triangle with area"
                                               : "the model has no triangles (only points or lines, or nothing)";
        return result;
    }
    if (result.triangles > maxModelTriangles) {
        result.problem = "the model has " + std::to_string(result.triangles) + " triangles; glimkit converts at most " +
                         std::to_string(maxModelTriangles);
        return result;
    }
    // The first line says which way up the model was read and how to change
    // it; each stays within the length the reader skips as one comment.
    std::string upNote;
    if (options.up == UpAxis::fromFile) {
        upNote = std::string(zUp ? "read z-up (" : "read y-up (") + model.upReason +
                 "; if it does not stand upright: --up " + (zUp ? "y" : "z") + ")";
    } else {
        upNote = zUp ? "read z-up (--up z)" : "read y-up (--up y)";
    }
    result.comments =
        "# " + countOf(result.triangles, "triangle") + " from " + shownName(modelFile) + ", " + upNote + "\n" +
        (options.smooth ? normalsNote(model, options) : "") +
        "# by glimkit mesh: place after your own material statement\n" +
        (options.smooth ? "# start the scene with options { smooth closed_edges }: drawn smooth, no seams\n"
                        : "# start the scene with options { closed_edges }: no seams between the triangles\n");
    result.smooth = options.smooth;
    result.ok = true;
    return result;
}

namespace {

// One triangle's statement: triangle, smooth_triangle, textured_triangle or
// smooth_textured_triangle, by what it carries.
std::string statement(const SceneTriangle& t, bool smooth) {
    const bool textured = t.texture >= 0;
    std::string line = std::string(smooth ? "smooth_" : "") + (textured ? "textured_triangle { " : "triangle { ");
    // A corner without a usable normal takes the face's.
    const Vector face = faceCross(t.corner);
    const double faceAxes[3] = {face.x, face.y, face.z};
    for (int k = 0; k < 3; ++k) {
        std::string coordinates[3];
        for (int a = 0; a < 3; ++a) {
            coordinates[a] =
                t.fitted ? shortestDecimal(t.corner[k][a]) : shortestDecimal(static_cast<float>(t.corner[k][a]));
        }
        line += vectorText(coordinates);
        if (smooth) {
            std::string n[3];
            for (int a = 0; a < 3; ++a) {
                n[a] = usableNormal(t.normal[k]) ? shortestDecimal(t.normal[k][a])
                                                 : shortestDecimal(faceAxes[a] / face.length());
            }
            line += ", " + vectorText(n);
        }
        if (textured) {
            // The smooth statement's pair has a blank, the flat one's a comma.
            line += ", <" + shortestDecimal(static_cast<float>(t.uv[k][0])) + (smooth ? " " : ", ") +
                    shortestDecimal(static_cast<float>(t.uv[k][1])) + ">";
        }
        line += k < 2 ? ", " : " }\n";
    }
    return line;
}

}  // namespace

bool writeMeshStatements(const MeshResult& result, ByteSink& out) {
    if (!out.write(result.comments.data(), result.comments.size())) return false;
    auto writeAll = [&](int texture) {
        for (const SceneTriangle& t : result.statements) {
            if (t.texture != texture) continue;
            const std::string line = statement(t, result.smooth);
            if (!out.write(line.data(), line.size())) return false;
        }
        return true;
    };
    if (!writeAll(-1)) return false;
    const std::vector<SceneTexture>& textures = result.textures.textures;
    for (size_t i = 0; i < textures.size(); ++i) {
        const bool shown = std::any_of(result.statements.begin(), result.statements.end(),
                                       [i](const SceneTriangle& t) { return t.texture == static_cast<int>(i); });
        if (!shown) continue;
        const std::string line = "texture { " + textures[i].statementName + " }\n";
        if (!out.write(line.data(), line.size()) || !writeAll(static_cast<int>(i))) return false;
    }
    return true;
}
