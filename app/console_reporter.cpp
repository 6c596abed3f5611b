#include "app/console_reporter.h"

#include <cerrno>
#include <cstring>

void ConsoleReporter::put(std::FILE* stream, const std::string& text) {
    // One call per line, so lines from several threads never mix; each is
    // flushed at once, so it keeps its order with standard error's when
    // both go to one place.
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (written) written = std::fflush(stream) == 0;
    if (!written && stream == stdout) noteLoss(errno);
}

void ConsoleReporter::noteLoss(int why) {
    std::clearerr(stdout);
    // A reader that has gone (glimmer … | head -1) chose to stop reading:
    // the render goes on as before. Anything else lost is a failed write.
    if (why == EPIPE) return;
    int expected = 0;
    lostErrno_.compare_exchange_strong(expected, why != 0 ? why : EIO);
}

void ConsoleReporter::line(ReportKind kind, const std::string& text) {
    if (kind == ReportKind::note) ++notes_;
    put(kind == ReportKind::console ? console_ : stderr, text + "\n");
}

int ConsoleReporter::checkedStatus(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0) noteLoss(errno);
    const int lost = lostErrno_.load();
    if (lost == 0) return status;
    if (!lossSaid_.exchange(true)) std::fprintf(stderr, "glimmer: standard output: %s\n", std::strerror(lost));
    return status == 0 ? 1 : status;
}

ConsoleReporter& glimmerConsole() {
    static ConsoleReporter reporter;
    return reporter;
}
