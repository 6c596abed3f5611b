#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/color.h"
#include "math/vector.h"

// Shared helpers for the tests: files, child processes, scene set-up,
// comparisons of vectors and colours.

// Whether two values are the same to the bit (so -0 differs from 0, and a
// not-a-number equals itself).
bool sameBits(double a, double b);
bool sameBits(const Color& a, const Color& b);

// The frame buffer's first width × height pixels, column by column.
std::vector<Color> framePixels(int width, int height);

// Each component equals the expected one (to a few units in the last place),
// or lies within `tolerance` of it when one is given.
void expectVector(const Vector& v, double x, double y, double z, double tolerance = -1.0);
void expectColor(const Color& c, double r, double g, double b, double alpha, double tolerance = -1.0);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// A fresh directory for one test's files, removed with all it holds when
// the test process ends.
std::string makeTempDir();

struct CommandResult {
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // standard output
};
// Runs a shell command and collects its standard output.
CommandResult runCommand(const std::string& command);

// Whether a program is on PATH.
bool haveProgram(const std::string& name);

// Checks `condition` every few milliseconds until it holds or `seconds`
// pass; whether it holds.
bool waitUntil(const std::function<bool()>& condition, double seconds);

// The text without the line ends and blanks at its end.
std::string trimmed(std::string text);

// The lines of a text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);

// How many times `needle` stands in `text`.
int occurrences(const std::string& text, const std::string& needle);

// Empties the scene and render tables, then reads `text` as a scene file.
// Returns what the reader printed on standard output.
std::string loadScene(const std::string& text, bool* result = nullptr);

// The same for a scene file, read under its own name, so its textures are
// found beside it wherever the test runs.
std::string loadSceneFile(const std::string& path);

// Resets scene and render state.
void resetAll();

// A test that starts and ends with the scene and render state reset.
class FreshStateTest : public testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
};

std::string sourcePath(const std::string& relative);
std::string glimmerPath();
std::string glimkitPath();

// Image pixels read back from a PPM file by netpbm (pnmnoraw) or our own
// parser of the plain format.
struct Image {
    int width = 0;
    int height = 0;
    std::string rgb;  // width × height × 3 bytes, rows top first
};
bool parsePlainPPM(const std::string& text, Image& image);
