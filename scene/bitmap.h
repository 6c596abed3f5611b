#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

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
    cannotOpen,       // not a regular file we could open (or an empty one)
    unknownFormat,    // no format we read: a bitmap header of a size we do not know
    conversionError,  // anything malformed, truncated or unsupported
    outOfMemory,      // beyond the memory allowed, or none to be had
    stopped,          // the work was asked to stop (util/work_stop.h): nothing to say
};

// How a decode went and, when it failed, why in words.
struct DecodeResult {
    DecodeResult() = default;
    DecodeResult(BitmapStatus status_, std::string reason_, std::string warning_ = "")
        : status(status_), reason(std::move(reason_)), warning(std::move(warning_)) {}

    BitmapStatus status = BitmapStatus::ok;
    std::string reason;
    // A picture that was decoded, but not all of it as stored ("ends early:
    // the rest is grey"), in words; empty when whole.
    std::string warning;
};

// The largest width or height we accept.
constexpr int32_t maxBitmapSide = 16384;

// Decodes a bitmap file held in memory: with or without its 14-byte file
// header, a 40-byte or 12-byte bitmap header or the newer 108- and 124-byte
// ones (their colour-space data and alpha not applied), 1, 4, 8, 16, 24 or 32 bits per
// pixel, uncompressed, with bit-field masks, or run-length encoded (4 and 8
// bits). Never reads outside [data, data + size), and refuses with
// outOfMemory a picture whose decoded pixels would take more than
// `pixelBudget` bytes.
DecodeResult decodeBitmap(const unsigned char* data, size_t size, Bitmap& out, size_t pixelBudget = SIZE_MAX);

// The message a failed read of `fileName` shows the user ("Unknown DIB file
// format.", "Failed to open DIB file NAME.").
std::string bitmapMessage(BitmapStatus status, const char* fileName);

// Reads and decodes a texture file (regular files only; opening never
// blocks) in the format its content says: BMP (as decodeBitmap), PNG or
// JPEG (see texture_decoders.h). The decoded pixels and what reading needs
// take at most `memoryBudget` bytes. A file cut short while it is read is
// reported as such. On failure prints its message ("Error: ...") to
// standard error and returns why.
DecodeResult readBitmap(const char* fileName, Bitmap& out, size_t memoryBudget = SIZE_MAX);
