#pragma once

#include <optional>
#include <string>

#include "render/image_output.h"
#include "render/render_state.h"
#include "render/row_band.h"
#include "scene/scene_tables.h"

// What the command line asks for.
struct CommandLine {
    // inform: --help or --version; refuse: the usage line or a refusal.
    enum class Action { inform, refuse, render };
    Action action = Action::refuse;
    int exitStatus = 2;   // for inform and refuse
    std::string message;  // what to print on standard output for inform and refuse
    std::string note;     // what to print on standard error (warnings, the options a usage line leaves out)
    int width = defaultImageSize;
    int height = defaultImageSize;
    bool smooth = false;          // --smooth: draw smooth triangles with their corner normals
    bool watch = false;           // --watch: render again whenever a file the render read changes
    bool boundedShadows = false;  // --bounded-shadows: blockers beyond a light cast no shadow
    bool closedEdges = false;     // --closed-edges: a point on a triangle's edge is inside
    bool stats = false;           // --stats: plain figures of each render on standard error
    bool strict = false;          // --strict: any diagnostic or warning makes the status 1
    std::optional<RowBand> rows;  // --rows A-B: only these rows of the picture
    ImageOptions image;           // --quality N, --format F
    bool qualityGiven = false;
    std::string dataFile;
    std::string imageFile;
};

// The scene and image files of the run, as the command line gave them.
constexpr int fileNameCapacity = 260;  // 259 characters and the NUL
extern char dataFileName[fileNameCapacity];
extern char imageFileName[fileNameCapacity];
// How the image is encoded, and whether each render's figures are printed.
extern ImageOptions imageOptions;
extern bool printStats;
extern bool strictStatus;
// The render's switches the command line gave.
extern RenderSwitches commandLineSwitches;
// The rows the command line asked for (--rows), or the whole picture.
extern std::optional<RowBand> commandLineRows;

constexpr int minResolution = minPictureSide;
constexpr int maxResolution = maxPictureSide;
constexpr int maxFileNameLength = fileNameCapacity - 1;

// glimmer [options] [resolution] <datafile> <imagefile>, the options
// anywhere before "--" (util/command_options.h): --smooth, --watch,
// --bounded-shadows, --closed-edges, --quality N, --format ppm|png|jpeg,
// --strict, --stats, --rows A-B,
// -h/--help, -V/--version. The resolution is one whole number N (N × N) or
// WxH (or WXH), each from 2 to maxResolution, written exactly so. The image
// file "-" is standard output. Refuses an unknown option (naming the
// nearest known one), a wrong number of arguments (with the usage line), any
// other resolution or quality, file names longer than maxFileNameLength and
// an image file that must not be overwritten (see imageTargetRefusal).
CommandLine parseCommandLine(int argc, const char* const* argv);

// Sets the image size (making room for a large picture) and the file names
// from an accepted command line, and prints the banner. False, with a line
// on standard output, when there is no memory for the picture after all.
bool applyCommandLine(const CommandLine& commandLine);

// The refusal of a picture whose buffers would need more memory than the
// system has available, or "" when it fits.
std::string pictureSizeRefusal(int width, int height, size_t extraBytes = 0);

// The number of render workers: `setting` (the value of GLIMMER_THREADS, or
// null) when it is a whole number from 1 to maxRenderWorkers, else
// `defaultCount` (an empty value counts as unset); a
// setting that is not used is explained in `note` (for standard error).
int renderWorkerCount(const char* setting, int defaultCount, std::string& note);
