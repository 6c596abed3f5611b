#include "render/image_format.h"

#include "render/render_state.h"

#include <cctype>
#include <cstring>

#include "util/paths.h"

namespace {

// One side of the resolution: decimal digits only, from minPictureSide to
// maxPictureSide. `end` is where the digits stop.
bool readSide(const char* text, const char*& end, int& value) {
    value = 0;
    end = text;
    while (*end >= '0' && *end <= '9') {
        if (value <= maxPictureSide) value = value * 10 + (*end - '0');
        ++end;
    }
    return end != text && value >= minPictureSide && value <= maxPictureSide;
}

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A JPEG's start-of-image marker and the first byte of the next marker.
constexpr unsigned char jpegStart[3] = {0xFF, 0xD8, 0xFF};

// Extensions of picture formats people ask for that the renderer does not
// write.
constexpr const char* otherImageExtensions[] = {"tif", "tiff", "bmp",  "webp", "gif", "exr", "hdr",
                                                "tga", "avif", "heic", "jxl",  "jp2", "dds", "psd"};

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A PNM header up to its height: "P1".."P6", white space and comment lines
// ("#" to the end of the line), a decimal width, white space, a decimal
// height.
bool beginsLikePNM(const unsigned char* head, size_t n) {
    if (n < 2 || head[0] != 'P' || head[1] < '1' || head[1] > '6') return false;
    size_t at = 2;
    for (int number = 0; number < 2; ++number) {
        const size_t before = at;
        for (;;) {
            if (at < n && isBlank(head[at])) {
                ++at;
            } else if (at < n && head[at] == '#') {
                while (at < n && head[at] != '\n') ++at;
            } else {
                break;
            }
        }
        if (at == before) return false;  // no separator
        const size_t digits = at;
        while (at < n && std::isdigit(head[at])) ++at;
        if (at == digits) return false;
    }
    return at < n ? isBlank(head[at]) : false;
}

}  // namespace

ImageFormat formatForName(const char* fileName) {
    const std::string extension = lowerExtension(fileName);
    if (extension == "png") return ImageFormat::png;
    if (extension == "jpg" || extension == "jpeg") return ImageFormat::jpeg;
    return ImageFormat::ppm;
}

std::string unwrittenFormatWarning(const char* fileName) {
    const std::string extension = lowerExtension(fileName);
    for (const char* other : otherImageExtensions) {
        if (extension == other) {
            return "warning: ." + extension +
                   " pictures are not written: the image is a plain PPM all the same (a name ending in .png "
                   "gives PNG, .jpg or .jpeg JPEG, any other name PPM)";
        }
    }
    return "";
}

bool beginsLikeAnotherPicture(const unsigned char* head, size_t n) {
    const auto at = [&](size_t offset, const char* bytes) {
        const size_t size = std::strlen(bytes);
        return n >= offset + size && std::memcmp(head + offset, bytes, size) == 0;
    };
    const bool tiff = at(0, "II*") || (at(0, "MM") && n >= 4 && head[2] == 0 && head[3] == '*');
    return at(0, "BM") || at(0, "GIF87a") || at(0, "GIF89a") || tiff || (at(0, "RIFF") && at(8, "WEBP"));
}

bool beginsLikeAnImage(const unsigned char* head, size_t n) {
    const auto startsWith = [&](const unsigned char* bytes, size_t size) {
        return n >= size && std::memcmp(head, bytes, size) == 0;
    };
    return startsWith(pngSignature, sizeof pngSignature) || startsWith(jpegStart, sizeof jpegStart) ||
           beginsLikePNM(head, n);
}

bool readResolution(const char* text, int& width, int& height) {
    const char* end = nullptr;
    if (!readSide(text, end, width)) return false;
    if (*end == '\0') {
        height = width;
        return true;
    }
    if (*end != 'x' && *end != 'X') return false;
    return readSide(end + 1, end, height) && *end == '\0';
}
