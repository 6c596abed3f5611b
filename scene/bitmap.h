#pragma once

#include <cstddef>
#include <cstdint>

// A decoded bitmap: width × height pixels of three bytes (red, green, blue),
// rows without padding, bottom row first. `pixels` comes from malloc and
// belongs to whoever receives it.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    unsigned char* pixels = nullptr;
};

enum class BitmapStatus {
    ok,
    unknownFormat,     // a bitmap header of a size we do not know
    conversionError,   // anything malformed, truncated or unsupported
    outOfMemory,
};

// The largest width or height we accept.
constexpr int32_t maxBitmapSide = 16384;

// Decodes a bitmap file held in memory: with or without its 14-byte file
// header, a 40-byte or 12-byte bitmap header, 1, 4, 8, 16, 24 or 32 bits per
// pixel, uncompressed, with bit-field masks, or run-length encoded (4 and 8
// bits). Never reads outside [data, data + size).
BitmapStatus decodeBitmap(const unsigned char* data, size_t size, Bitmap& out);

// The message a failed decode shows the user.
const char* bitmapStatusMessage(BitmapStatus status);

// Reads and decodes a bitmap file. On failure prints the reason to standard
// error ("Error: ...") and returns false.
bool readBitmap(const char* fileName, Bitmap& out);
