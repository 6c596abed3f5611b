/*
 * Turns each texture a model's materials show into a SceneTexture ready for a scene. The picture's
 * bytes come from the model itself when embedded, or through readNamedFile, which reads via
 * RegularFilesOnly. They are decoded only to check that glimmer can read them. The texture is then
 * named by its path from the output folder when that fits in one statement word; otherwise it gets
 * a plain name and bytes to write. Textures are handled in the model's order and every one pushes
 * exactly one SceneTexture, usable or not, so indices stay aligned with Triangle::texture.
 * Warnings gather as lines in result.warnings.
 */
#include "kit/model_textures.h"

#include <png.h>
#include <assimp/IOStream.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kit/model_files.h"
#include "scene/bitmap.h"
#include "scene/texture_decoders.h"
#include "util/memory_available.h"
#include "util/paths.h"
#include "util/printable.h"

namespace {

// The largest texture file read to be named or copied.
constexpr size_t maxTextureFileBytes = size_t{512} << 20;
// The longest name a texture statement takes.
constexpr size_t longestStatementName = 131;

// Deleter that lets a unique_ptr release Bitmap pixels with std::free, matching the malloc used
// for texel pictures below.
struct Freed {
    void operator()(unsigned char* p) const { std::free(p); }
};

// Whether a texture statement can carry `name` as it is: one word the
// reader takes whole.
bool writableName(const std::string& name) {
    // Empty names and names over 131 characters are refused. So is any name holding a space,
    // control byte or DEL, since any of these would split or break the single word the reader
    // takes.
    if (name.empty() || name.size() > longestStatementName) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7f;
    });
}

// "suzanne_2.png": the model's name, plain, and the texture's number.
std::string plainName(const std::string& modelFile, size_t index, const std::string& extension) {
    // For a base name "Suzanne.v2.obj" and index 1 with "png": the last extension goes, giving
    // "Suzanne.v2"; the '.' becomes '_'; the result is "Suzanne_v2_2.png". dot > 0 keeps a name
    // like ".hidden" whole.
    std::string stem(baseName(modelFile));
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    for (char& c : stem) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '_') c = '_';
    }
    if (stem.size() > 60) stem.resize(60);
    return stem + "_" + std::to_string(index + 1) + "." + extension;
}

// Every format but PNG and JPEG maps to "bmp".
std::string extensionOf(TextureFormat format) {
    switch (format) {
    case TextureFormat::png:
        return "png";
    case TextureFormat::jpeg:
        return "jpg";
    default:
        return "bmp";
    }
}

// The picture as a PNG file's bytes (8-bit RGB), "" when it cannot be made.
std::string pngOf(const Bitmap& picture) {
    // Uses libpng's simplified API twice: first with a null buffer to learn the size, then to
    // write into a string of that size. Each row is 3 × width bytes of 8-bit RGB.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // The rows lie bottom first: a negative stride says so.
    const auto stride = -static_cast<png_int_32>(3 * picture.width);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels, stride, nullptr)) return "";
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels, stride, nullptr)) return "";
    bytes.resize(size);
    return bytes;
}

// Reads a file the model names, as the import may: in the model's folder
// (unless anyFolder), regular files only. Where the named path is not there
// (a Windows path, another machine's folder), the file of that name beside
// the model. "" in `problem` when read, and `found` is where.
std::string readNamedFile(const std::string& modelFile, const std::string& name, bool anyFolder, std::string& found,
                          std::string& problem) {
    // Backslashes become slashes so Windows paths can be tried. For "C:\tex\wood.png" the
    // candidates are "C:/tex/wood.png" taken beside the model, then "wood.png" beside it.
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::vector<std::string> candidates = {besideFile(modelFile, slashed),
                                                 besideFile(modelFile, baseName(slashed))};
    RegularFilesOnly files(modelFile, anyFolder);
    for (const std::string& candidate : candidates) {
        if (!files.Exists(candidate.c_str())) continue;
        std::unique_ptr<Assimp::IOStream> stream(files.Open(candidate.c_str(), "rb"));
        if (stream == nullptr) continue;
        // The 512 MiB cap is checked before the buffer is allocated, so an oversized file is never
        // loaded.
        if (stream->FileSize() > maxTextureFileBytes) {
            problem = "the file is larger than a texture glimkit takes";
            return "";
        }
        std::string bytes(stream->FileSize(), '\0');
        // A short read counts as failure rather than passing on a truncated picture.
        if (stream->Read(bytes.data(), 1, bytes.size()) != bytes.size()) {
            problem = "the file could not be read";
            return "";
        }
        found = candidate;
        problem.clear();
        return bytes;
    }
    // No candidate was read. A refusal beginning "outside\t" means a file was turned away for its
    // folder, which gets a different message from a file that is simply missing.
    const bool outside = std::any_of(files.refused().begin(), files.refused().end(),
                                     [](const std::string& r) { return r.rfind("outside\t", 0) == 0; });
    problem = outside ? "it lies outside the model's folder (--any-folder reads it)" : "it is missing";
    return "";
}

// `file`'s path from `folder` ("" when either is not there).
std::string pathFrom(const std::string& folder, const std::string& file) {
    namespace fs = std::filesystem;
    // Both paths are made canonical so links and ".." resolve alike; canonical fails for a path
    // that does not exist, giving "". For folder "/out" and file "/models/wood.png" the result is
    // "../models/wood.png".
    std::error_code error;
    const fs::path to = fs::canonical(file, error);
    if (error) return "";
    const fs::path from = fs::canonical(folder, error);
    if (error) return "";
    return to.lexically_relative(from).generic_string();
}

}  // namespace

ModelTextures resolveModelTextures(const std::string& modelFile, const std::vector<ModelTexture>& model,
                                   const std::string& outputFolder, bool anyFolder) {
    ModelTextures result;
    std::vector<std::string> pastTheTable;
    int used = 0;
    for (size_t i = 0; i < model.size(); ++i) {
        const ModelTexture& texture = model[i];
        SceneTexture scene;
        // An unnamed third texture is shown as "#3".
        const std::string shown = printable(texture.name.empty() ? "#" + std::to_string(i + 1) : texture.name);
        auto leavePlain = [&](const std::string& why) {
            result.warnings += printable(modelFile) + ": texture " + shown + ": " + why + "; its triangles are plain\n";
        };
        // A problem the importer already found is kept, and nothing is read.
        std::string problem = texture.problem;
        std::string bytes, found;
        if (problem.empty()) {
            bytes =
                texture.embedded ? texture.bytes : readNamedFile(modelFile, texture.name, anyFolder, found, problem);
        }
        if (!problem.empty()) {
            leavePlain(problem);
            result.textures.push_back(scene);
            continue;
        }
        // Only what glimmer reads is named.
        Bitmap picture;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        DecodeResult decoded;
        // A nonzero width marks raw texels. They are copied into a malloc'd buffer so the Bitmap
        // owns its pixels just as a decoded picture does.
        if (texture.width > 0) {
            picture.width = texture.width;
            picture.height = texture.height;
            picture.pixels = static_cast<unsigned char*>(std::malloc(bytes.size()));
            if (picture.pixels != nullptr) std::copy(data, data + bytes.size(), picture.pixels);
            if (picture.pixels == nullptr) decoded = DecodeResult(BitmapStatus::outOfMemory, "no memory for it");
        } else {
            // Everything else goes to decodeTexture, which is given the memory currently
            // available.
            decoded = decodeTexture(data, bytes.size(), picture, memoryAvailable());
        }
        // Takes ownership here so the pixels are freed at the end of this iteration on every path.
        const std::unique_ptr<unsigned char, Freed> pixels(picture.pixels);
        // Only a named file has an extension to name; embedded pictures get the bare message.
        if (decoded.status == BitmapStatus::unknownFormat) {
            const std::string format = texture.embedded ? "" : lowerExtension(texture.name);
            leavePlain("glimmer reads BMP, PNG and JPEG textures" +
                       (format.empty() ? "" : ", not " + printable(format)) + " (convert it to PNG)");
        } else if (decoded.status != BitmapStatus::ok) {
            leavePlain("glimmer cannot read it as a texture (" + decoded.reason + ")");
        }
        if (decoded.status != BitmapStatus::ok) {
            result.textures.push_back(scene);
            continue;
        }
        // used counts usable textures. Once it reaches 10, later readable textures are only
        // collected for one warning, yet each still gets an entry.
        if (used == maxSceneTextures) {
            pastTheTable.push_back(shown);
            result.textures.push_back(scene);
            continue;
        }
        ++used;
        scene.usable = true;
        // An embedded picture has no path of its own. If pathFrom fails it returns "", which
        // writableName rejects, so the file is copied instead.
        const std::string relative = texture.embedded ? "" : pathFrom(outputFolder, found);
        if (writableName(relative)) {
            scene.statementName = relative;
        } else if (texture.embedded) {
            // An embedded picture is always written as PNG, re-encoded from its decoded form
            // whatever format it arrived in.
            scene.statementName = plainName(modelFile, i, "png");
            scene.bytes = pngOf(picture);
            if (scene.bytes.empty()) {
                leavePlain("it could not be made a PNG file");
                scene = SceneTexture{};
                // Gives the slot back so a later texture can still use it.
                --used;
            }
        } else {
            // Copied as it is, under a name the statement can carry.
            scene.statementName = plainName(
                modelFile, i, extensionOf(textureFormatOf(data, std::min(bytes.size(), textureSignatureBytes))));
            scene.bytes = std::move(bytes);
        }
        // writeTo is set only when there are bytes to write. An output folder of "." keeps the
        // bare name; any other folder places the file in it via besideFile.
        if (!scene.bytes.empty()) {
            scene.writeTo =
                outputFolder == "." ? scene.statementName : besideFile(outputFolder + "/", scene.statementName);
        }
        result.textures.push_back(std::move(scene));
    }
    // All textures past the table go on one warning line, separated by commas.
    if (!pastTheTable.empty()) {
        std::string names;
        for (const std::string& n : pastTheTable) names += (names.empty() ? "" : ", ") + n;
        result.warnings += printable(modelFile) + ": a scene holds " + std::to_string(maxSceneTextures) +
                           " textures; the triangles of " + names + " are plain\n";
    }
    return result;
}
