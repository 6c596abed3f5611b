/*
 * Turns the program's arguments into a CommandLine verdict, then into the run's global settings.
 * parseCommandLine separates options from operands and answers help or version at once. It checks
 * each value and the operand count, refusing with status 2 and a message; only a line that passes
 * gets the render action. applyCommandLine then reserves the picture and copies that verdict into
 * the globals below. Helpers build the help text, find the scene guide beside the running
 * executable, read --rows against the picture's height and weigh a picture against free memory;
 * renderWorkerCount reads the thread setting on its own.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/image_target.h"
#include "render/console_lines.h"
#include "render/image_format.h"
#include "render/render_state.h"
#include "scene/scene_tables.h"
#include "trace/trace.h"
#include "util/command_options.h"
#include "util/memory_available.h"
#include "util/printable.h"
#include "util/report.h"

// Written only by applyCommandLine, after a command line is accepted and its picture has room;
// until then they keep their zero or default values.
char dataFileName[fileNameCapacity];
char imageFileName[fileNameCapacity];
ImageOptions imageOptions;
bool printStats = false;
bool strictStatus = false;
RenderSwitches commandLineSwitches;
std::optional<RowBand> commandLineRows;

namespace {

// The options glimmer knows, anywhere before "--".
const std::vector<KnownOption> glimmerOptions = {
    {"smooth"},       {"watch"},  {"bounded-shadows"},  {"closed-edges"},        {"stats"},      {"quality", true},
    {"format", true}, {"strict"}, {"help", false, 'h'}, {"version", false, 'V'}, {"rows", true},
};

// The usage line scripts have always read, printed alone on standard output for a wrong
// number of arguments; what it leaves out goes to standard error.
constexpr const char* usageLine = "usage: glimmer [resolution] <datafile> <imagefile>\n";
constexpr const char* optionsNote =
    "options: [--smooth] [--watch] [--bounded-shadows] [--closed-edges] [--quality N] [--format F] [--strict] "
    "[--stats] [--rows A-B] [--help] [--version], anywhere before the files (or before --); glimmer --help tells "
    "more\n";
constexpr const char* fullUsageLine =
    "usage: glimmer [--smooth] [--watch] [--bounded-shadows] [--closed-edges] [--quality N] [--format F] [--strict] "
    "[--stats] [--rows A-B] [--] [resolution] <datafile> <imagefile>\n";

// What --version says of the licence (the whole text: LICENSE, installed as
// PREFIX/share/doc/glintbox/copyright).
const std::string licenceLine =
    "Copyright (c) the Glintbox authors. MIT licence: you may use, copy, change and share it freely.\n";

// Where the scene format's guide is: installed beside this program
// (PREFIX/share/doc/glintbox, this program being PREFIX/bin/glimmer), else in
// the sources it was built from.
std::string sceneGuide() {
    char self[4096];
    // readlink writes no terminating NUL, hence the byte kept free and the NUL put at n; a failure
    // returns -1 and falls through to the sources' path.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string prefix = self;
        // Drops the last two path components: for /opt/x/bin/glimmer, first /opt/x/bin, then
        // /opt/x, the prefix under which share/doc is looked for.
        for (int up = 0; up < 2 && prefix.rfind('/') != std::string::npos; ++up) prefix.erase(prefix.rfind('/'));
        const std::string installed = prefix + "/share/doc/glintbox/scene-format.md";
        if (access(installed.c_str(), R_OK) == 0) return installed;
    }
    return "docs/scene-format.md in Glintbox's sources";
}

// Built on each call because the limits are spliced in from their constants, and the guide's place
// is looked up on disk.
std::string helpText() {
    return "Renders the scene in <datafile> by ray tracing and writes the picture to <imagefile>.\n"
           "  resolution  N for a square picture N pixels a side, or WxH (640x360); each from " +
           std::to_string(minResolution) + " to " + std::to_string(maxResolution) + " (" +
           std::to_string(defaultImageSize) +
           " when left out)\n"
           "  datafile    the scene, a text file of statements; the guide to them is\n"
           "              " +
           sceneGuide() +
           "\n"
           "  imagefile   the picture: PNG for a name ending in .png, JPEG for .jpg or .jpeg,\n"
           "              a plain PPM for any other (or as --format says); - is standard output,\n"
           "              the console lines then going to standard error; never the scene\n"
           "              itself, nor an existing file that is not an image\n"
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
           "Options, anywhere before the files or before --; a value as --quality 80 or --quality=80:\n"
           "  --smooth    draws smooth_triangle and smooth_textured_triangle (by definition stored\n"
           "              but never drawn), shaded with their corner normals\n"
           "  --watch     renders again whenever the scene, a file it includes or a texture changes;\n"
           "              ends with Ctrl-C or by closing the window\n"
           "  --bounded-shadows  a shadow ray stops at its light: only what stands between a point\n"
           "              and a light shadows it (a light inside a closed room lights the room)\n"
           "  --closed-edges  a point on a triangle's edge or corner counts as inside, so floors\n"
           "              and rooms of triangles show no seams along their shared edges\n"
           "  --quality N the JPEG quality, " +
           std::to_string(minJpegQuality) + " to " + std::to_string(maxJpegQuality) + " (" +
           std::to_string(defaultJpegQuality) +
           " when left out)\n"
           "  --format F  writes the picture as F (ppm, png or jpeg) whatever its name\n"
           "  --strict    any diagnostic or warning about the scene, its includes or textures\n"
           "              makes the status 1 (the image is still written)\n"
           "  --stats     prints plain figures of each render on standard error: the times of\n"
           "              reading, preparing, rendering and writing in milliseconds, the rays\n"
           "              traced, rays per second and the peak memory\n"
           "  --rows A-B  renders only rows A to B of the picture (0 is the top row, the last\n"
           "              height - 1), each pixel as the whole picture has it, and writes them\n"
           "              as a picture of their own, without a window: stacked top to bottom,\n"
           "              the bands of a picture are the whole picture, byte for byte\n"
           "  -h, --help  this text;  -V, --version  the version\n"
           "Exit status: 0 scene read and image written, 1 scene or image failed (an image of\n"
           "what was read is still written), 2 command line refused.\n"
           "More: man glimmer.\n";
}

// "A-B" of a picture `height` rows high: whole numbers written plainly,
// 0 ≤ A ≤ B < height.
std::optional<RowBand> readRows(const std::string& text, int height) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::string a = text.substr(0, dash), b = text.substr(dash + 1);
    auto whole = [](const std::string& s) {
        // Five digits at most keep std::stoi within int range, so it never throws; leading zeros
        // pass, so 007 reads as 7.
        return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!whole(a) || !whole(b)) return std::nullopt;
    // Only the first dash splits, so "-1-5" leaves A empty and "1-2-3" leaves "2-3" as B, and both
    // are refused above. With height 100, "10-19" gives rows 10 to 19, while "20-10" and "0-100"
    // fail the next check.
    const RowBand band{std::stoi(a), std::stoi(b), height};
    if (band.first > band.last || band.last >= height) return std::nullopt;
    return band;
}

// Sets only the action, status and message; every other field keeps its default.
CommandLine answer(CommandLine::Action action, int exitStatus, const std::string& message) {
    CommandLine c;
    c.action = action;
    c.exitStatus = exitStatus;
    c.message = message;
    return c;
}

// The newline is added here, so each caller passes a bare sentence.
CommandLine refusal(const std::string& message) { return answer(CommandLine::Action::refuse, 2, message + "\n"); }

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    // argv[0], the program's name, is skipped; parseOptions reports any unknown option in `error`.
    const ParsedCommandLine parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc), glimmerOptions);
    if (!parsed.error.empty()) return refusal(parsed.error + "; glimmer --help lists the options");
    CommandLine c;
    std::optional<std::string> rows;
    // Options are handled in the order given: help or version returns at once, so a bad --format
    // after them goes unchecked, while a refusal before them wins. A repeated --format or
    // --quality keeps its last value.
    for (const GivenOption& option : parsed.options) {
        // Kept as text for now, because the band's bounds depend on the height, which is known
        // only once the resolution is read.
        if (option.name == "rows") rows = option.value;
        if (option.name == "help") return answer(CommandLine::Action::inform, 0, fullUsageLine + helpText());
        if (option.name == "version") {
            return answer(CommandLine::Action::inform, 0, "glimmer (Glintbox) " GLINTBOX_VERSION "\n" + licenceLine);
        }
        if (option.name == "smooth") c.smooth = true;
        if (option.name == "watch") c.watch = true;
        if (option.name == "bounded-shadows") c.boundedShadows = true;
        if (option.name == "closed-edges") c.closedEdges = true;
        if (option.name == "stats") c.stats = true;
        if (option.name == "strict") c.strict = true;
        if (option.name == "format") {
            const std::string& f = option.value;
            if (f == "ppm")
                c.image.format = ImageFormat::ppm;
            else if (f == "png")
                c.image.format = ImageFormat::png;
            else if (f == "jpeg" || f == "jpg")
                c.image.format = ImageFormat::jpeg;
            else
                return refusal("--format '" + printable(f) + "' refused: it must be ppm, png or jpeg");
        }
        if (option.name == "quality") {
            const std::string& q = option.value;
            // Three digits at most keep std::stoi from throwing on a long value such as
            // 99999999999.
            const bool digits = !q.empty() && q.size() <= 3 && q.find_first_not_of("0123456789") == std::string::npos;
            const int quality = digits ? std::stoi(q) : 0;
            if (quality < minJpegQuality || quality > maxJpegQuality) {
                return refusal("--quality '" + printable(option.value) + "' refused: it must be a whole number from " +
                               std::to_string(minJpegQuality) + " to " + std::to_string(maxJpegQuality));
            }
            c.image.jpegQuality = quality;
            c.qualityGiven = true;
        }
    }
    const std::vector<std::string>& words = parsed.operands;
    const size_t positional = words.size();
    // Two operands are the files, and three put a resolution first. Any other count gets the short
    // usage line as the message, with the options it leaves out as the note for standard error.
    if (positional != 2 && positional != 3) {
        CommandLine usage = answer(CommandLine::Action::refuse, 2, usageLine);
        usage.note = optionsNote;
        return usage;
    }
    size_t first = 0;
    if (positional == 3) {
        // readResolution fills width and height; with two operands they keep defaultImageSize.
        if (!readResolution(words[0].c_str(), c.width, c.height)) {
            return refusal("resolution '" + printable(words[0]) +
                           "' refused: it must be a whole number N (an N x N picture) or WxH, each from " +
                           std::to_string(minResolution) + " to " + std::to_string(maxResolution) +
                           ", as 300 or 640x360");
        }
        first = 1;
    }
    if (rows) {
        // Read against the final height: with 640x360, "0-359" passes and "0-360" is refused, and
        // the message's example would be 0-179.
        c.rows = readRows(*rows, c.height);
        if (!c.rows) {
            return refusal("--rows '" + printable(*rows) +
                           "' refused: it must be A-B, two whole numbers from 0 to the last row " +
                           std::to_string(c.height - 1) + ", A not after B, as 0-" + std::to_string(c.height / 2 - 1));
        }
    }
    // The refusal is worked out in any case but acted on only for a resolution given on the line.
    // With --rows, the rows counted are the band's, rows 10-19 counting 10, and the band's
    // rowBandBytes is added to the need.
    if (const std::string refused = pictureSizeRefusal(c.width, c.rows ? c.rows->last - c.rows->first + 1 : c.height,
                                                       c.rows ? rowBandBytes(c.width, *c.rows) : 0);
        positional == 3 && !refused.empty()) {
        return refusal(refused);
    }
    for (size_t i = first; i < positional; ++i) {
        // Checked here so that the copies into the fileNameCapacity buffers in applyCommandLine
        // never cut a name short.
        if (words[i].size() > maxFileNameLength) {
            return refusal("file name refused: it has " + std::to_string(words[i].size()) + " characters, at most " +
                           std::to_string(maxFileNameLength) + " are allowed: " + printable(words[i]));
        }
    }
    c.dataFile = words[first];
    c.imageFile = words[first + 1];
    // An empty string means the image file may be written; any other text is the refusal.
    if (const std::string refused = imageTargetRefusal(c.dataFile.c_str(), c.imageFile.c_str()); !refused.empty()) {
        return refusal(refused);
    }
    // What the image's name chooses, said where it may surprise.
    if (const std::string warning = unwrittenFormatWarning(c.imageFile.c_str()); !warning.empty() && !c.image.format) {
        c.note += printable(c.imageFile) + ": " + warning + "\n";
    }
    // The format the picture will have is --format when given, else the one the name implies. A
    // --quality for anything else is only noted, and rendering goes ahead.
    if (c.qualityGiven && c.image.format.value_or(formatForName(c.imageFile.c_str())) != ImageFormat::jpeg) {
        c.note +=
            "--quality ignored: " + printable(c.imageFile) + " is not a JPEG picture (.jpg, .jpeg, --format jpeg)\n";
    }
    c.action = CommandLine::Action::render;
    return c;
}

// An empty string means the picture fits. Otherwise both sizes are said in words, for instance a
// need of 3 GB against 2 GB available.
std::string pictureSizeRefusal(int width, int height, size_t extraBytes) {
    const size_t needed = pictureBufferBytes(width, height) + extraBytes;
    const size_t available = memoryAvailable();
    if (needed <= available) return "";
    return "size " + std::to_string(width) + "x" + std::to_string(height) + " refused: the picture needs " +
           bytesInWords(needed) + " of memory and " + bytesInWords(available) + " is available";
}

bool applyCommandLine(const CommandLine& c) {
    // A band's frame holds just its rows.
    if (!setImageSize(c.width, c.rows ? c.rows->last - c.rows->first + 1 : c.height)) {
        reportConsole("size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                      " refused: no memory for the picture");
        return false;
    }
    // The globals change only after the size is accepted, so a refusal above leaves them as they
    // were.
    commandLineRows = c.rows;
    drawSmoothTriangles = c.smooth;
    boundedShadows = c.boundedShadows;
    closedEdges = c.closedEdges;
    // The three switches are kept both as the render's own globals and bundled together in
    // commandLineSwitches.
    commandLineSwitches = RenderSwitches{c.smooth, c.boundedShadows, c.closedEdges};
    // "%s" copies the name as it stands, even one holding a percent sign; parseCommandLine already
    // limited its length, so it fits.
    std::snprintf(dataFileName, sizeof dataFileName, "%s", c.dataFile.c_str());
    std::snprintf(imageFileName, sizeof imageFileName, "%s", c.imageFile.c_str());
    imageOptions = c.image;
    printStats = c.stats;
    strictStatus = c.strict;
    reportConsole(bannerLine(dataFileName, imageFileName, c.width, c.height));
    return true;
}

int renderWorkerCount(const char* setting, int defaultCount, std::string& note) {
    // Cleared first, so an empty note afterwards means the setting was used or absent.
    note.clear();
    if (setting == nullptr || *setting == '\0') return defaultCount;  // empty means unset
    // errno is cleared because strtol reports overflow only by setting ERANGE. `end` must have
    // moved and reached the end, so "4x" fails, while a leading space, which strtol skips, passes:
    // " 8" gives 8. "0", or a value past maxRenderWorkers, gives defaultCount and a note.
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
