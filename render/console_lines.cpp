/*
 * Builds the console text of a render: the opening banner with the file names escaped, and the
 * closing timing lines with milliseconds shown as seconds.
 */
#include "render/console_lines.h"

#include <cstdio>

#include "util/printable.h"

std::string bannerLine(const char* sceneFile, const char* imageFile, int width, int height) {
    return "Raytracing from file " + printable(sceneFile) + " into " + printable(imageFile) + " at [" +
           std::to_string(width) + "x" + std::to_string(height) + "]";
}

std::string formatSeconds(uint32_t milliseconds) {
    char text[32];
    // The remainder is printed without zero padding, so 1062 ms gives "1.62" and 1005 ms gives
    // "1.5".
    std::snprintf(text, sizeof text, "%u.%u", milliseconds / 1000u, milliseconds % 1000u);
    return text;
}

std::vector<std::string> timingLines(uint32_t everythingMs, uint32_t renderingMs) {
    return {"[printing time status]",
            " Completed everything including I/O in " + formatSeconds(everythingMs) + " seconds.",
            " Completed rendering in " + formatSeconds(renderingMs) + " seconds", "[exiting thread]"};
}
