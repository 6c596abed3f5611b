#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The progress line glimmer shows on standard error in batch mode while it
// renders on a terminal: the pass, the time so far and, during
// anti-aliasing, an estimate of the time left. It is shown only while the
// image is being rendered, and erased before the render prints its next
// line, so it never shares a line of the terminal with standard output.

// Whether the line is shown at all (standard error is a terminal).
void enableProgressLine(bool enabled);
// The passes started (true) or ended (false): the line may show, or is
// erased for good.
void progressLineRendering(bool rendering);
// Shows `line` in place of the one shown, while rendering.
void showProgressLine(const std::string& line);
// For a signal handler: erases the line without locks or stdio.
void eraseProgressLineNow();

// What the progress line shows.
struct ProgressState {
    int block = 8;
    bool antialiasing = false;
    int row = -1;
    int pixelsDone = 0;
    int width = 0;
    int height = 0;
    uint32_t elapsedMs = 0;
    // During anti-aliasing: the work done since the pass was first seen and
    // the time it took, and the work left (see antialiasingWork); the time
    // left is estimated from them.
    double workMeasured = 0;
    uint32_t measuredMs = 0;
    double workLeft = 0;
};

std::string formatProgress(const ProgressState& p);

// A line cut to fit a terminal `columns` wide (counting characters, not
// bytes), so it never wraps; columns ≤ 0 leaves it whole.
std::string fitToWidth(const std::string& line, int columns);

// What the anti-aliasing pass will do on each row: the pixels it will redo,
// judged from the frame buffer as the progressive passes left it (those
// that differ from a neighbour), each weighed by the rays a pixel of its row
// took in the last progressive pass.
std::vector<double> antialiasingWork();

// Reads the render state of a render that began at `start` into what the
// line shows; kept from reading to reading, for the estimate of the time
// left.
class ProgressEstimate {
public:
    explicit ProgressEstimate(uint32_t start) : start_(start) {}
    ProgressState read(uint32_t now);

private:
    uint32_t start_;
    // Where the anti-aliasing pass was first seen: the base of the estimate,
    // with the work each row holds.
    bool sawAntialiasing_ = false;
    uint32_t baseMs_ = 0;
    int baseRow_ = 0;
    std::vector<double> workBefore_;  // workBefore_[y]: the work of the rows above y
};
