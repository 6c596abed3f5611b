#pragma once

#include <string>

#include "app/render_state.h"
#include "math/color.h"

// Writes width × height pixels of `pixels` (indexed [x][y], the frame
// buffer's layout) as a plain-text PPM: header, creator comment, then each
// sample as trunc(255 · component), five pixels to a line, rows top first.
// Samples that would fall outside 0..255 (negative, not-a-number, above 1)
// are written as the nearest bound. Writes through writeImageFile, which
// reports a failure (see there) and makes this return false.
bool writePPM(const char* fileName, int width, int height, const Color (*pixels)[maxImageSize]);

// One sample as written: trunc(255 · component) within 0..255.
int ppmSample(double component);
