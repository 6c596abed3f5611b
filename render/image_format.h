#pragma once

#include <cstddef>

// The image formats the renderer writes, chosen by the file's name.
enum class ImageFormat { ppm, png };

// PNG for a name ending in ".png" (any case), the plain PPM for every other.
ImageFormat formatForName(const char* fileName);

// Whether a file's first bytes are those of an image: a PNM header ("P1" to
// "P6", white space and comment lines, a width and a height) or the PNG
// signature. The whole header must be among the bytes given for a yes.
bool beginsLikeAnImage(const unsigned char* head, size_t n);

// How many of a file's first bytes beginsLikeAnImage needs at most.
constexpr size_t imageHeadBytes = 4096;
