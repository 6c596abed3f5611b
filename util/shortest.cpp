#include "util/shortest.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// Replaces `text` ("-d.ddde+XX") by its neighbour one unit away in the last
// digit, towards `value` (away from zero when the text lies below it), when
// that reads back.
template <typename T, typename ReadsBack>
bool nextDecimalReadsBack(char* text, T value, const ReadsBack& readsBack) {
    const double shown = std::strtod(text, nullptr);
    const bool up = std::fabs(shown) < std::fabs(static_cast<double>(value));
    char* e = std::strchr(text, 'e');
    // Add or take one in the last digit, carrying.
    char* d = e - 1;
    for (;; --d) {
        if (d < text || *d == '-') return false;  // a carry past the first digit
        if (*d == '.') continue;
        if (up ? *d != '9' : *d != '0') {
            *d = static_cast<char>(*d + (up ? 1 : -1));
            break;
        }
        *d = up ? '0' : '9';
    }
    if (text[text[0] == '-' ? 1 : 0] == '0') return false;  // no longer that many digits
    return readsBack(text);
}

// The fewest significant digits that read back to `value`, found by asking
// printf for one digit more at a time (correctly rounded in the native C
// library and in the browser's alike), then written as std::to_chars writes
// its shortest form: fixed (an integer with all its digits) or scientific,
// whichever is shorter, fixed on a tie. (The browser's C++ library has no
// to_chars for floating point.)
template <typename T>
std::string shortest(T value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return "0";
    constexpr int maxDigits = std::is_same_v<T, float> ? 9 : 17;
    auto readsBack = [value](const char* text) {
        const T back = std::is_same_v<T, float> ? static_cast<T>(std::strtof(text, nullptr))
                                                : static_cast<T>(std::strtod(text, nullptr));
        return back == value;
    };
    char text[64];
    for (int digits = 1; digits <= maxDigits; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
        if (readsBack(text)) break;
        // Next to a power of two the values below lie closer together than
        // those above: the nearest decimal of these digits may miss while
        // its neighbour, one unit further in its last digit, reads back.
        if (digits > 1 && nextDecimalReadsBack(text, value, readsBack)) break;
    }
    // "-d.ddde+XX": the sign, the digits without their point, the exponent.
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::string mantissa;
    for (; *p != 'e'; ++p) {
        if (*p != '.') mantissa.push_back(*p);
    }
    const int exponent = std::atoi(p + 1);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    std::string scientific = mantissa.substr(0, 1);
    if (mantissa.size() > 1) scientific += "." + mantissa.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    scientific += std::string(exponent < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);

    std::string fixed;
    if (exponent < 0) {
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    } else if (mantissa.size() <= static_cast<size_t>(exponent) + 1) {
        // An integer: written with all its own digits, as to_chars does.
        std::snprintf(text, sizeof text, "%.0f", std::fabs(static_cast<double>(value)));
        fixed = text;
    } else {
        fixed = mantissa.substr(0, static_cast<size_t>(exponent) + 1) + "." +
                mantissa.substr(static_cast<size_t>(exponent) + 1);
    }
    return (negative ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
}

}  // namespace

std::string shortestDecimal(float value) { return shortest(value); }
std::string shortestDecimal(double value) { return shortest(value); }
