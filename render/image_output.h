#pragma once

#include <optional>

#include "math/color.h"
#include "render/image_format.h"
#include "render/jpeg.h"
#include "render/render_state.h"
#include "util/safe_file.h"

// How pictures are encoded, where a format has a choice.
struct ImageOptions {
    int jpegQuality = defaultJpegQuality;
    // The format whatever the name (glimmer --format); none: by the name.
    std::optional<ImageFormat> format;
};

// Writes the picture to `fileName` in the format its name asks for (see
// formatForName) or options.format, row by row through the safe writer (util/safe_file.h). When
// it fails, reports it: "error opening file NAME" as a console line when the
// file could not be opened, created or replaced, and why as a note
// ("NAME: why"). Returns whether the image was written.
bool writeImage(const char* fileName, const Frame& frame, const ImageOptions& options = {});

// Reports a write that failed, as writeImage does.
void reportImageNotWritten(const char* fileName, const FileWriteResult& result);
