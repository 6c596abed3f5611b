/*
 * Runs one pattern over the same text both through fscanf on an fmemopen stream and through
 * Scanner. It reports the first disagreement in converted count, stop position or stored values.
 * Both sides fill an Outcome whose values start at a marker, so a value written by only one side
 * shows up as a mismatch.
 */
#include "scan_comparison.h"

#include <cmath>
#include <cstdio>

#include "scene/scanner.h"

const char* const statementPatterns[] = {
    "<%lf, %lf, %lf>, ",
    "<%lf, %lf, %lf> ",
    "<%lf, %lf, %lf>",
    "%lf %lf %lf",
    "%lf, %lf",
    " <%lf %lf>",
    "<%lf %lf %lf %lf> ",
    "%lf",
    " { ",
    "<%lf, %lf>, ",
    "<%lf, %lf> ",
    "<%lf %lf>, ",
    "<%lf %lf> ",
    "<%lf %lf %lf> ",
    "<%lf %lf %lf>",
};
const int statementPatternCount = sizeof statementPatterns / sizeof statementPatterns[0];

namespace {

// What one side converted (values not converted keep a marker) and where it
// stopped.
struct Outcome {
    int stored = 0;
    double values[4] = {-12345.0, -12345.0, -12345.0, -12345.0};
    long position = 0;
};

Outcome withLibrary(const char* pattern, const std::string& text) {
    Outcome o;
    if (text.empty()) return o;  // fmemopen wants a buffer
    std::string buffer = text;
    // The copy gives fmemopen a writable buffer, which the const text cannot.
    std::FILE* f = fmemopen(buffer.data(), buffer.size(), "r");
    if (f == nullptr) return o;
    const int n = std::fscanf(f, pattern, &o.values[0], &o.values[1], &o.values[2], &o.values[3]);
    // fscanf returns EOF, a negative value, when input fails before the first conversion; clamping
    // it lets that case compare as 0 stored.
    o.stored = n < 0 ? 0 : n;
    o.position = std::ftell(f);
    std::fclose(f);
    return o;
}

Outcome withScanner(const char* pattern, const std::string& text) {
    Outcome o;
    Scanner s(text.data(), text.size());
    double* out[4] = {&o.values[0], &o.values[1], &o.values[2], &o.values[3]};
    o.stored = s.scan(pattern, out).stored;
    o.position = static_cast<long>(s.position());
    return o;
}

// NaN never equals itself, so two NaNs count as the same value here.
bool sameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

std::string scanDifference(const char* pattern, const std::string& text) {
    const Outcome lib = withLibrary(pattern, text);
    const Outcome own = withScanner(pattern, text);
    if (own.stored != lib.stored) {
        return "converted " + std::to_string(own.stored) + " numbers, fscanf " + std::to_string(lib.stored);
    }
    if (own.position != lib.position) {
        return "stopped at " + std::to_string(own.position) + ", fscanf at " + std::to_string(lib.position);
    }
    for (int i = 0; i < 4; ++i) {
        if (!sameDouble(own.values[i], lib.values[i])) {
            char both[80];
            // %.17g prints enough digits to tell any two distinct doubles apart.
            std::snprintf(both, sizeof both, "value %d is %.17g, fscanf's %.17g", i, own.values[i], lib.values[i]);
            return both;
        }
    }
    return "";
}
