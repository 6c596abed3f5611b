#pragma once

#include <string>

// Where the floors' lines go. A floor prints nothing itself: it hands each
// line to the reporter the front end installed, which prints it (glimmer),
// lists it (the page), turns it into a diagnostic (an editor) or drops it
// (the benchmarks, the fuzzers).

enum class ReportKind {
    // A line of the console output the program defines: the banner, the
    // bracketed steps, the scene summary, "error opening file …",
    // "unrecognized keyword …", the timing lines.
    console,
    // One of our additions: a diagnostic or warning ("FILE:LINE: what: why"),
    // a note on what was kept or refused.
    note,
};

class Reporter {
public:
    virtual ~Reporter() = default;
    // One whole line, without its newline. Called from any thread, one line
    // at a time per thread; an implementation keeps each line whole.
    virtual void line(ReportKind kind, const std::string& text) = 0;
};

// Installs the reporter the floors hand their lines to (null: lines are
// dropped, as before any is installed). The reporter must outlive its use.
void setReporter(Reporter* reporter);
Reporter* currentReporter();

// Hands one line to the reporter installed, if any.
void report(ReportKind kind, const std::string& text);
inline void reportConsole(const std::string& text) { report(ReportKind::console, text); }
inline void reportNote(const std::string& text) { report(ReportKind::note, text); }
