#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "util/report.h"

// glimmer's reporter: the defined console lines on standard output, our
// additions (diagnostics, warnings, notes) on standard error. When the image
// itself goes where standard output goes (glimmer s.scn out.ppm > out.ppm),
// the console lines move to standard error, so the file holds the image
// alone. A write to standard output that fails (a full disk, /dev/full) is
// remembered: the run then ends with status 1 (see checkedStatus); a reader
// that has gone (a closed pipe) is not a failure of the console lines.
class ConsoleReporter final : public Reporter {
public:
    void line(ReportKind kind, const std::string& text) override;

    // Text of glimmer's own for the console (the window's camera
    // statements), written where the console lines go.
    void console(const std::string& text) { put(console_, text); }

    // The console lines go to standard error from now on.
    void moveConsoleToStandardError() { console_ = stderr; }

    // The exit status `status` becomes once standard output is flushed: 1
    // in place of 0 when anything written there was lost, said once on
    // standard error ("glimmer: standard output: why").
    int checkedStatus(int status);

    // How many notes (diagnostics, warnings) have been reported so far.
    long notesReported() const { return notes_.load(); }

private:
    void put(std::FILE* stream, const std::string& text);
    void noteLoss(int why);

    std::FILE* console_ = stdout;
    std::atomic<int> lostErrno_{0};  // why a write to standard output failed
    std::atomic<bool> lossSaid_{false};
    std::atomic<long> notes_{0};
};

// The one glimmer installs.
ConsoleReporter& glimmerConsole();
