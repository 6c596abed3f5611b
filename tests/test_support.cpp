/*
 * Shared test helpers: sends report lines to the console, compares doubles and colours bit for bit
 * or within a tolerance, reads and writes files, makes temporary directories, runs shell commands,
 * and loads scene text while capturing what the reader prints. Scene loads go through resetAll
 * first, so each test starts from empty scene and render tables. parsePlainPPM reads plain P3
 * images back for pixel checks.
 */
#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_state.h"
#include "scene/scene_reader.h"
#include "scene/scene_tables.h"
#include "util/report.h"

namespace {

// The unit tests see the floors' lines where glimmer prints them: the
// console lines on standard output, the notes on standard error.
class PrintingReporter final : public Reporter {
public:
    // Each line is flushed at once, so console lines reach standard output before loadScene stops
    // capturing it.
    void line(ReportKind kind, const std::string& text) override {
        std::FILE* stream = kind == ReportKind::console ? stdout : stderr;
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fputc('\n', stream);
        std::fflush(stream);
    }
};

PrintingReporter printingReporter;
// The comma expression runs setReporter during static initialisation, before any test starts.
[[maybe_unused]] const bool printingInstalled = (setReporter(&printingReporter), true);

void expectComponent(const char* name, double actual, double expected, double tolerance) {
    // A negative tolerance, the header's default, selects EXPECT_DOUBLE_EQ, which allows about
    // four units in the last place; any other tolerance is an absolute bound.
    if (tolerance < 0) {
        EXPECT_DOUBLE_EQ(actual, expected) << name;
    } else {
        EXPECT_NEAR(actual, expected, tolerance) << name;
    }
}

}  // namespace

// memcmp compares the stored bits, so 0.0 and -0.0 differ while two NaNs with the same bit pattern
// match.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameBits(const Color& a, const Color& b) {
    return sameBits(a.r, b.r) && sameBits(a.g, b.g) && sameBits(a.b, b.b) && sameBits(a.alpha, b.alpha);
}

// The outer loop runs over x, so pixel (x, y) lands at index x * height + y; with height 3, pixel
// (1, 0) is at index 3, the order expectSameImage indexes.
std::vector<Color> framePixels(int width, int height) {
    std::vector<Color> pixels;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) pixels.push_back(loadPixel(x, y));
    }
    return pixels;
}

void expectVector(const Vector& v, double x, double y, double z, double tolerance) {
    expectComponent("x", v.x, x, tolerance);
    expectComponent("y", v.y, y, tolerance);
    expectComponent("z", v.z, z, tolerance);
}

void expectColor(const Color& c, double r, double g, double b, double alpha, double tolerance) {
    expectComponent("r", c.r, r, tolerance);
    expectComponent("g", c.g, g, tolerance);
    expectComponent("b", c.b, b, tolerance);
    expectComponent("alpha", c.alpha, alpha, tolerance);
}

// A path that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Binary mode writes line ends exactly as given; an open failure is silent.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

namespace {

// The folders made for this test process, removed when it ends.
struct TempDirs {
    std::vector<std::string> made;
    // Errors are ignored so a folder already gone cannot make this destructor throw at exit.
    ~TempDirs() {
        for (const std::string& dir : made) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
};

}  // namespace

std::string makeTempDir() {
    // A function-local static is built on the first call and destroyed at process exit, which
    // removes every folder recorded here.
    static TempDirs dirs;
    char pattern[] = "/tmp/glintbox-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    // On failure /tmp itself is returned and not recorded, so it is never removed.
    if (dir == nullptr) return "/tmp";
    dirs.made.push_back(dir);
    return dir;
}

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    // Only standard output is read through the pipe; standard error is not captured.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // A normal exit with code 3 gives 3; death by signal 9 gives 137; if popen failed, status
    // stays -1.
    const int status = pclose(pipe);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

bool haveProgram(const std::string& name) { return runCommand("command -v " + name + " >/dev/null 2>&1").status == 0; }

bool waitUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The steady clock keeps a change of system time from moving the deadline.
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the deadline, so a zero timeout still tests once.
    return condition();
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" keeps its empty
    // middle line; empty text gives none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    // Skipping past each match counts non-overlapping ones: "aa" occurs twice in "aaaa".
    for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; at += needle.size()) ++n;
    return n;
}

void resetAll() {
    drawSmoothTriangles = false;
    resetSceneTables();
    resetRenderState();
    // Scenes built by hand in the tests may use the first ten materials and
    // three lights (the first definition's tables) without making room.
    materials.makeRoom(9);
    lightPositions.makeRoom(2);
}

std::string loadSceneFile(const std::string& path) {
    const std::string text = readFile(path);
    resetAll();
    // The flush pushes buffered C output into the capture before it is read back; readSceneText's
    // success flag is discarded here.
    testing::internal::CaptureStdout();
    readSceneText(text.data(), text.size(), path.c_str());
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string loadScene(const std::string& text, bool* result) {
    resetAll();
    testing::internal::CaptureStdout();
    const bool ok = readSceneText(text.data(), text.size(), "test.scn");
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    // A null result pointer just drops the flag.
    if (result != nullptr) *result = ok;
    return printed;
}

// These paths come from macros defined at build time.
std::string sourcePath(const std::string& relative) { return std::string(GLINTBOX_SOURCE_DIR) + "/" + relative; }
std::string glimmerPath() { return GLIMMER_PATH; }
std::string glimkitPath() { return GLIMKIT_PATH; }

bool parsePlainPPM(const std::string& text, Image& image) {
    std::istringstream in(text);
    std::string magic;
    in >> magic;
    // Only the plain P3 form with a maximum of 255 is accepted; a token starting with '#' drops
    // the rest of its line.
    if (magic != "P3") return false;
    auto next = [&](int& value) {
        std::string token;
        while (in >> token) {
            if (token[0] == '#') {
                std::string rest;
                std::getline(in, rest);
                continue;
            }
            value = std::stoi(token);
            return true;
        }
        return false;
    };
    int maxValue = 0;
    if (!next(image.width) || !next(image.height) || !next(maxValue) || maxValue != 255) return false;
    image.rgb.clear();
    // 3L makes the product long; a 2 × 2 image reads 12 values, and fewer values, or one outside
    // 0..255, fails.
    for (long i = 0; i < 3L * image.width * image.height; ++i) {
        int v = 0;
        if (!next(v) || v < 0 || v > 255) return false;
        image.rgb.push_back(static_cast<char>(v));
    }
    return true;
}
