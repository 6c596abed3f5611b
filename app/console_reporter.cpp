#include "app/console_reporter.h"

void ConsoleReporter::line(ReportKind kind, const std::string& text) {
    // One call per line, so lines from several threads never mix; the
    // console lines are flushed at once, so they keep their order with
    // standard error's when both go to one place.
    std::FILE* stream = kind == ReportKind::console ? console_ : stderr;
    const std::string whole = text + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stream);
    std::fflush(stream);
}

ConsoleReporter& glimmerConsole() {
    static ConsoleReporter reporter;
    return reporter;
}
