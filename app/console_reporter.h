#pragma once

#include <cstdio>
#include <string>

#include "util/report.h"

// glimmer's reporter: the defined console lines on standard output, our
// additions (diagnostics, warnings, notes) on standard error. When the image
// itself goes where standard output goes (glimmer s.scn out.ppm > out.ppm),
// the console lines move to standard error, so the file holds the image
// alone.
class ConsoleReporter final : public Reporter {
public:
    void line(ReportKind kind, const std::string& text) override;

    // The console lines go to standard error from now on.
    void moveConsoleToStandardError() { console_ = stderr; }

    // Where the console lines go now: standard output, or standard error
    // once moved. glimmer's own console lines (the window's camera
    // statements) go there too.
    std::FILE* consoleStream() const { return console_; }

private:
    std::FILE* console_ = stdout;
};

// The one glimmer installs.
ConsoleReporter& glimmerConsole();
