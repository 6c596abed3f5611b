#include "app/console_reporter.h"

#include <cerrno>
#include <cstring>

void ConsoleReporter::put(std::FILE* stream, const std::string& text) {
    // One call per line, so lines from several threads never mix; each is
    // flushed at once, so it keeps its order with standard error's when
    // both go to one place.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if ((!written || std::fflush(stream) != 0) && stream == stdout) {
        int expected = 0;
        lostErrno_.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
    }
}

void ConsoleReporter::line(ReportKind kind, const std::string& text) {
    put(kind == ReportKind::console ? console_ : stderr, text + "\n");
}

int ConsoleReporter::checkedStatus(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        int expected = 0;
        lostErrno_.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
    }
    const int lost = lostErrno_.load();
    if (lost == 0) return status;
    if (!lossSaid_.exchange(true)) std::fprintf(stderr, "glimmer: standard output: %s\n", std::strerror(lost));
    return status == 0 ? 1 : status;
}

ConsoleReporter& glimmerConsole() {
    static ConsoleReporter reporter;
    return reporter;
}
