#include "render/image_format.h"

#include <cctype>
#include <cstring>

#include "util/paths.h"

namespace {

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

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
    return lowerExtension(fileName) == "png" ? ImageFormat::png : ImageFormat::ppm;
}

bool beginsLikeAnImage(const unsigned char* head, size_t n) {
    const bool png = n >= sizeof pngSignature && std::memcmp(head, pngSignature, sizeof pngSignature) == 0;
    return png || beginsLikePNM(head, n);
}
