/*
 * Turns the frame buffer into a plain-text PPM. ppmSample scales and clamps each color component
 * to one byte. formatPPM builds the whole file as one string, which writePPM passes to
 * writeImageFile in a single call.
 */
#include "app/ppm.h"

#include <string>

#include "app/image_file.h"

namespace {

constexpr int pixelsPerLine = 5;
constexpr double maxSample = 255.0;

// Writes a sample as decimal digits followed by a space. The digits are produced least significant
// first and then emitted in reverse. Four slots cover 0..255, and the do-while still emits '0' for
// zero.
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
    // The test is written as !(v > 0) so that NaN, which fails every comparison, maps to 0 along
    // with the negatives.
    if (!(v > 0.0)) return 0;
    if (v >= maxSample) return 255;
    return static_cast<int>(v);
}

namespace {

// The file's text, as writePPM writes it.
std::string formatPPM(int width, int height, const Color (*pixels)[maxImageSize]) {
    std::string text = "P3\n# CREATOR: Tobrin's raytracing program\n" + std::to_string(width) + " " +
                       std::to_string(height) + "\n255\n";
    // Twelve bytes per pixel covers three samples of up to three digits plus a space each; the
    // extra height bytes are room for the newlines.
    text.reserve(text.size() + static_cast<size_t>(width) * height * 12 + height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color& p = pixels[x][y];
            appendNumber(text, ppmSample(p.r));
            appendNumber(text, ppmSample(p.g));
            appendNumber(text, ppmSample(p.b));
            // The count uses x within the row, so a row whose width is not a multiple of five
            // continues onto the same text line as the next row.
            if ((x + 1) % pixelsPerLine == 0) text.push_back('\n');
        }
    }
    text.push_back('\n');
    return text;
}

}  // namespace

bool writePPM(const char* fileName, int width, int height, const Color (*pixels)[maxImageSize]) {
    return writeImageFile(fileName, formatPPM(width, height, pixels));
}
