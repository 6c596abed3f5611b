/*
 * Writes a frame as plain-text PPM: a header, then each row's samples built in one reused string
 * and handed to the sink in a single write, then a final line end. ppmSample turns a component
 * into an integer in 0..255 by truncation.
 */
#include "render/ppm.h"

#include <string>

namespace {

constexpr int pixelsPerLine = 5;
constexpr double maxSample = 255.0;

// Only handles 0..255 (ppmSample's range), so three digits fit. Digits are collected lowest first
// and then pushed back reversed, e.g. 200 becomes "200 ".
void appendNumber(std::string& out, int value) {
    char digits[4];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) out.push_back(digits[--n]);
    out.push_back(' ');
}

}  // namespace

int ppmSample(double component) {
    const double v = component * maxSample;
    // Negated test so that NaN and negatives both give 0.
    if (!(v > 0.0)) return 0;
    if (v >= maxSample) return 255;
    return static_cast<int>(v);
}

bool encodePPM(const Frame& frame, ByteSink& out) {
    const std::string header = "P3\n# CREATOR: Tobrin's raytracing program\n" + std::to_string(frame.width) + " " +
                               std::to_string(frame.height) + "\n255\n";
    if (!out.write(header.data(), header.size())) return false;
    std::string row;
    // Twelve bytes per pixel is three numbers of up to three digits plus a space each, plus one
    // line end per five pixels.
    row.reserve(static_cast<size_t>(frame.width) * 12 + static_cast<size_t>(frame.width) / pixelsPerLine + 1);
    for (int y = 0; y < frame.height; ++y) {
        row.clear();
        for (int x = 0; x < frame.width; ++x) {
            const Color p = loadPixel(frame, x, y);
            appendNumber(row, ppmSample(p.r));
            appendNumber(row, ppmSample(p.g));
            appendNumber(row, ppmSample(p.b));
            if ((x + 1) % pixelsPerLine == 0) row.push_back('\n');
        }
        if (!out.write(row.data(), row.size())) return false;
    }
    return out.write("\n", 1);
}
