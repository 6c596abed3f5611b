#pragma once

#include <cstddef>
#include <string>

// The image formats the renderer writes, chosen by the file's name.
enum class ImageFormat { ppm, png, jpeg };

// PNG for a name ending in ".png", JPEG for ".jpg" or ".jpeg" (any case),
// the plain PPM for every other.
ImageFormat formatForName(const char* fileName);

// For a name whose extension is that of an image format the renderer does
// not write (".tif", ".bmp", ".webp", ".gif", ".exr", …), the warning that
// it is written as a plain PPM all the same; else "".
std::string unwrittenFormatWarning(const char* fileName);

// Whether a file's first bytes are those of an image: a PNM header ("P1" to
// "P6", white space and comment lines, a width and a height), the PNG
// signature or the start of a JPEG (FF D8 FF). The whole header must be
// among the bytes given for a yes.
bool beginsLikeAnImage(const unsigned char* head, size_t n);

// Whether they are those of a picture in a format glimmer does not write: a
// Windows bitmap ("BM"), a GIF, a TIFF or a WebP.
bool beginsLikeAnotherPicture(const unsigned char* head, size_t n);

// How many of a file's first bytes beginsLikeAnImage needs at most.
constexpr size_t imageHeadBytes = 4096;

// A picture size as glimmer's command line writes it: "N" for N × N, or
// "WxH" (or "WXH"), each side plain decimal digits from minPictureSide to
// maxPictureSide; nothing else, so "640x360junk", "3e2" or "300.5" cannot
// quietly stand for some other size.
bool readResolution(const char* text, int& width, int& height);
