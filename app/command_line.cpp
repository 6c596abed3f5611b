#include "app/command_line.h"

#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/render_state.h"

namespace {

// The resolution reads like the "%d" conversion: leading blanks, a sign,
// digits, and anything after the digits ignored. False when no digits
// start it or the value does not fit in an int.
bool readResolution(const char* text, int& value) {
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

CommandLine refusal(const std::string& message) {
    CommandLine c;
    c.action = CommandLine::Action::refuse;
    c.exitStatus = 2;
    c.message = message + "\n";
    return c;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine c;
    if (argc != 3 && argc != 4) {
        c.message = "usage: glimmer [resolution] <datafile> <imagefile>\n";
        return c;
    }
    int first = 1;
    if (argc == 4) {
        int value = 0;
        if (!readResolution(argv[1], value) || value < minResolution || value > maxResolution) {
            return refusal("resolution '" + std::string(argv[1]) + "' refused: it must be a whole number from " +
                           std::to_string(minResolution) + " to " + std::to_string(maxResolution));
        }
        c.resolution = value;
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        const size_t length = std::strlen(argv[i]);
        if (length > maxFileNameLength) {
            return refusal("file name refused: it has " + std::to_string(length) + " characters, at most " +
                           std::to_string(maxFileNameLength) + " are allowed: " + argv[i]);
        }
    }
    c.action = CommandLine::Action::render;
    c.dataFile = argv[first];
    c.imageFile = argv[first + 1];
    return c;
}

void applyCommandLine(const CommandLine& c) {
    imageWidth = c.resolution;
    imageHeight = c.resolution;
    std::snprintf(dataFileName, sizeof dataFileName, "%s", c.dataFile);
    std::snprintf(imageFileName, sizeof imageFileName, "%s", c.imageFile);
    std::printf("Raytracing from file %s into %s at [%dx%d]\n", dataFileName, imageFileName, imageWidth,
                imageHeight);
}

std::string formatSeconds(uint32_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u", milliseconds / 1000u, milliseconds % 1000u);
    return text;
}

uint32_t elapsedMilliseconds(uint32_t start, uint32_t end) { return end - start; }
