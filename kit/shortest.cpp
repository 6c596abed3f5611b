/*
 * Prints a float or double in the shortest decimal that reads back exactly, with negative zero
 * printed as 0.
 */
#include "kit/shortest.h"

#include <charconv>

namespace {

template <typename T>
std::string shortest(T value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc()) return "nan";
    std::string s(text, end);
    // -0.0 becomes "0".
    return s == "-0" ? "0" : s;
}

}  // namespace

std::string shortestDecimal(float value) { return shortest(value); }
std::string shortestDecimal(double value) { return shortest(value); }
