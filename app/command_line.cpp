#include "app/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/image_target.h"
#include "render/console_lines.h"
#include "render/render_state.h"
#include "scene/scene_tables.h"
#include "trace/trace.h"
#include "util/memory_available.h"
#include "util/printable.h"

char dataFileName[fileNameCapacity];
char imageFileName[fileNameCapacity];

namespace {

// One side of the resolution: decimal digits only, from minResolution to
// maxResolution. `end` is where the digits stop.
bool readSide(const char* text, const char*& end, int& value) {
    value = 0;
    end = text;
    while (*end >= '0' && *end <= '9') {
        if (value <= maxResolution) value = value * 10 + (*end - '0');
        ++end;
    }
    return end != text && value >= minResolution && value <= maxResolution;
}

// "N" for N × N, or "WxH"; nothing else, so "640x360junk", "3e2" or "300.5"
// cannot quietly render some other size.
bool readResolution(const char* text, int& width, int& height) {
    const char* end = nullptr;
    if (!readSide(text, end, width)) return false;
    if (*end == '\0') {
        height = width;
        return true;
    }
    if (*end != 'x') return false;
    return readSide(end + 1, end, height) && *end == '\0';
}

// The options glimmer knows; they come before the resolution.
bool isOption(const char* arg) {
    return std::strcmp(arg, "--smooth") == 0 || std::strcmp(arg, "--watch") == 0 ||
           std::strcmp(arg, "--bounded-shadows") == 0;
}

constexpr const char* usageLine = "usage: glimmer [resolution] <datafile> <imagefile>\n";

const std::string helpText =
    "Renders the scene in <datafile> by ray tracing and writes the picture to <imagefile>.\n"
    "  resolution  N for a square picture N pixels a side, or WxH (640x360); each from " +
    std::to_string(minResolution) + " to " + std::to_string(maxResolution) + " (" + std::to_string(defaultImageSize) +
    " when left out)\n"
    "  datafile    the scene, a text file of statements (see docs/scene-format.md)\n"
    "  imagefile   the picture: PNG when the name ends in .png, a plain PPM otherwise;\n"
    "              never the scene itself, nor an existing file that is not an image\n"
    "With a display the picture grows in a window (close it, q or Esc to end), rendered\n"
    "by one thread. In the window a drag orbits the camera, a right- or Shift-drag pans\n"
    "it and the wheel dollies; c prints its eye and image statements, Home returns to\n"
    "the file's camera, r (with --watch) renders again. Without a display glimmer\n"
    "renders in batch mode on every core; to render without a window on a desktop:\n"
    "DISPLAY= glimmer ...\n"
    "GLIMMER_THREADS=N sets the number of render threads (1 to " +
    std::to_string(maxRenderWorkers) +
    ") in both modes; the\n"
    "picture is the same, byte for byte, for every number.\n"
    "Options, before the resolution:\n"
    "  --smooth    draws smooth_triangle and smooth_textured_triangle (by definition stored\n"
    "              but never drawn), shaded with their corner normals\n"
    "  --watch     renders again whenever the scene, a file it includes or a texture changes;\n"
    "              ends with Ctrl-C or by closing the window\n"
    "  --bounded-shadows  a shadow ray stops at its light: only what stands between a point\n"
    "              and a light shadows it (a light inside a closed room lights the room)\n"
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
        return answer(CommandLine::Action::inform, 0, usageLine + helpText);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        return answer(CommandLine::Action::inform, 0, "glimmer (Glintbox) " GLINTBOX_VERSION "\n");
    }
    CommandLine c;
    int first = 1;
    // Options, each at most once (a file named like one is written ./--smooth).
    while (first < argc && isOption(argv[first])) {
        bool& flag = std::strcmp(argv[first], "--smooth") == 0  ? c.smooth
                     : std::strcmp(argv[first], "--watch") == 0 ? c.watch
                                                                : c.boundedShadows;
        if (flag) return answer(CommandLine::Action::refuse, 2, usageLine);
        flag = true;
        ++first;
    }
    const int positional = argc - first;
    if (positional != 2 && positional != 3) return answer(CommandLine::Action::refuse, 2, usageLine);
    if (positional == 3) {
        if (!readResolution(argv[first], c.width, c.height)) {
            return refusal("resolution '" + printable(argv[first]) +
                           "' refused: it must be a whole number N (an N x N picture) or WxH, each from " +
                           std::to_string(minResolution) + " to " + std::to_string(maxResolution) +
                           ", as 300 or 640x360");
        }
        if (const std::string refused = pictureSizeRefusal(c.width, c.height); !refused.empty()) {
            return refusal(refused);
        }
        ++first;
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

std::string pictureSizeRefusal(int width, int height) {
    const size_t needed = pictureBufferBytes(width, height);
    const size_t available = memoryAvailable();
    if (needed <= available) return "";
    return "size " + std::to_string(width) + "x" + std::to_string(height) + " refused: the picture needs " +
           bytesInWords(needed) + " of memory and " + bytesInWords(available) + " is available";
}

bool applyCommandLine(const CommandLine& c) {
    if (!setImageSize(c.width, c.height)) {
        std::printf("size %dx%d refused: no memory for the picture\n", c.width, c.height);
        return false;
    }
    drawSmoothTriangles = c.smooth;
    boundedShadows = c.boundedShadows;
    std::snprintf(dataFileName, sizeof dataFileName, "%s", c.dataFile);
    std::snprintf(imageFileName, sizeof imageFileName, "%s", c.imageFile);
    printBanner(dataFileName, imageFileName, imageWidth, imageHeight);
    return true;
}

int renderWorkerCount(const char* setting, int defaultCount, std::string& note) {
    note.clear();
    if (setting == nullptr || *setting == '\0') return defaultCount;  // empty means unset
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
