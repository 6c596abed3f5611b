#pragma once

#include <string>

#include "math/color.h"

// Writes width × height pixels of `pixels` (indexed [x][y], the frame
// buffer's layout) as a plain-text PPM: header, creator comment, then each
// sample as trunc(255 · component), five pixels to a line, rows top first.
// Samples that would fall outside 0..255 (negative, not-a-number, above 1)
// are written as the nearest bound. Writes through writeImageFile: prints
// "error opening file ..." and returns false when the file cannot be
// written.
bool writePPM(const char* fileName, int width, int height, const Color (*pixels)[900]);

// The file's text, as writePPM writes it.
std::string formatPPM(int width, int height, const Color (*pixels)[900]);

// One sample as written: trunc(255 · component) within 0..255.
int ppmSample(double component);
