#pragma once

#include <string>
#include <vector>

#include "kit/model_import.h"

// The textures a model's materials show, made ready for a scene: each one a
// name a `texture` statement can carry, and, where the picture is not a
// file glimmer can read under that name, a file to write beside the output.

// The most textures a scene holds.
constexpr int maxSceneTextures = 10;

struct SceneTexture {
    bool usable = false;
    std::string statementName;  // what the texture statement names
    // A file to write (the picture converted to PNG, or copied under a plain
    // name), "" when the model's own file is named.
    std::string writeTo;
    std::string bytes;
};

struct ModelTextures {
    std::vector<SceneTexture> textures;  // one per ModelTexture, in order
    std::string warnings;                // lines for standard error
};

// Decides for every texture of `model`: a file the model names is read in
// the model's folder (anywhere with anyFolder) and named by its path from
// `outputFolder`, or copied there under a plain name when that path cannot
// be written in a texture statement; an embedded picture is written there
// as PNG. A picture glimmer cannot read, a missing file, or one past the
// scene's 10 textures leaves its triangles plain, with a warning naming it.
ModelTextures resolveModelTextures(const std::string& modelFile, const std::vector<ModelTexture>& model,
                                   const std::string& outputFolder, bool anyFolder);
