#include "app/ppm.h"

#include <cstdio>
#include <string>


namespace {

constexpr int pixelsPerLine = 5;
constexpr double maxSample = 255.0;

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
    if (!(v > 0.0)) return 0;
    if (v >= maxSample) return 255;
    return static_cast<int>(v);
}

bool writePPM(const char* fileName, int width, int height, const Color (*pixels)[900]) {
    std::FILE* f = std::fopen(fileName, "w");
    if (f == nullptr) {
        std::printf("error opening file %s\n", fileName);
        return false;
    }
    std::fprintf(f, "P3\n# CREATOR: Tobrin's raytracing program\n%d %d\n255\n", width, height);
    std::string row;
    for (int y = 0; y < height; ++y) {
        row.clear();
        for (int x = 0; x < width; ++x) {
            const Color& p = pixels[x][y];
            appendNumber(row, ppmSample(p.r));
            appendNumber(row, ppmSample(p.g));
            appendNumber(row, ppmSample(p.b));
            if ((x + 1) % pixelsPerLine == 0) row.push_back('\n');
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fputc('\n', f);
    const bool written = std::ferror(f) == 0;
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "%s: write error\n", fileName);
        return false;
    }
    return true;
}
