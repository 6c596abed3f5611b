#pragma once

#include <string>

#include "app/render_state.h"
#include "math/color.h"

// The frame buffer as a PNG file: 8-bit RGB, not interlaced, rows top first,
// each sample exactly what the PPM writer writes (ppmSample). The bytes are
// the same for the same pixels on every run.
std::string formatPNG(int width, int height, const Color (*pixels)[maxImageSize]);

// Whether an image name asks for PNG: it ends in ".png", in any case.
bool namesPNG(const char* fileName);

// Writes the image in the format its name asks for (PNG for ".png", the
// plain PPM otherwise) through writeImageFile.
bool writeImage(const char* fileName, int width, int height, const Color (*pixels)[maxImageSize]);
