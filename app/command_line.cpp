#include "app/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/image_file.h"
#include "app/render_state.h"
#include "scene/printable.h"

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

constexpr const char* usageLine = "usage: glimmer [resolution] <datafile> <imagefile>\n";

constexpr const char* helpText =
    "Renders the scene in <datafile> by ray tracing and writes the picture to <imagefile>.\n"
    "  resolution  the picture is square, this many pixels a side: 2 to 900 (300 when left out)\n"
    "  datafile    the scene, a text file of statements (see docs/scene-format.md)\n"
    "  imagefile   the picture: PNG when the name ends in .png, a plain PPM otherwise;\n"
    "              never the scene itself, nor an existing file that is not an image\n"
    "With a display the picture grows in a window (close it to end), rendered by one\n"
    "thread. Without one glimmer renders in batch mode on every core; to render without\n"
    "a window on a desktop: DISPLAY= glimmer ...\n"
    "GLIMMER_THREADS=N sets the number of render threads (1 to 256) in both modes; the\n"
    "picture is the same, byte for byte, for every number.\n"
    "Exit status: 0 scene read and image written, 1 scene or image failed (an image of\n"
    "what was read is still written), 2 command line refused.\n";

CommandLine answer(CommandLine::Action action, int exitStatus, const std::string& message) {
    CommandLine c;
    c.action = action;
    c.exitStatus = exitStatus;
    c.message = message;
    return c;
}

CommandLine refusal(const std::string& message) { return answer(CommandLine::Action::refuse, 2, message + "\n"); }

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return answer(CommandLine::Action::inform, 0, std::string(usageLine) + helpText);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        return answer(CommandLine::Action::inform, 0, "glimmer (Glintbox) " GLINTBOX_VERSION "\n");
    }
    if (argc != 3 && argc != 4) return answer(CommandLine::Action::refuse, 2, usageLine);
    CommandLine c;
    int first = 1;
    if (argc == 4) {
        int value = 0;
        if (!readResolution(argv[1], value) || value < minResolution || value > maxResolution) {
            return refusal("resolution '" + printable(argv[1]) + "' refused: it must be a whole number from " +
                           std::to_string(minResolution) + " to " + std::to_string(maxResolution));
        }
        c.resolution = value;
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        const size_t length = std::strlen(argv[i]);
        if (length > maxFileNameLength) {
            return refusal("file name refused: it has " + std::to_string(length) + " characters, at most " +
                           std::to_string(maxFileNameLength) + " are allowed: " + printable(argv[i]));
        }
    }
    if (const std::string refused = imageTargetRefusal(argv[first], argv[first + 1]); !refused.empty()) {
        return refusal(refused);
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
    std::printf("Raytracing from file %s into %s at [%dx%d]\n", printable(dataFileName).c_str(),
                printable(imageFileName).c_str(), imageWidth, imageHeight);
}

int renderWorkerCount(const char* setting, int defaultCount, std::string& note) {
    note.clear();
    if (setting == nullptr) return defaultCount;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    if (end != setting && *end == '\0' && errno == 0 && value >= 1 && value <= maxRenderWorkers) {
        return static_cast<int>(value);
    }
    note = "GLIMMER_THREADS='" + printable(setting) + "' ignored: it must be a whole number from 1 to " +
           std::to_string(maxRenderWorkers) + "; using " + std::to_string(defaultCount);
    return defaultCount;
}

std::string formatSeconds(uint32_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u", milliseconds / 1000u, milliseconds % 1000u);
    return text;
}

uint32_t elapsedMilliseconds(uint32_t start, uint32_t end) { return end - start; }
