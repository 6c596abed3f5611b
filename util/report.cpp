/*
 * Holds the installed reporter in one atomic pointer and hands each reported line to it; while
 * that pointer is null, lines are dropped.
 */
#include "util/report.h"

#include <atomic>

namespace {

std::atomic<Reporter*> installed{nullptr};

}  // namespace

void setReporter(Reporter* reporter) { installed.store(reporter); }

Reporter* currentReporter() { return installed.load(); }

void report(ReportKind kind, const std::string& text) {
    if (Reporter* reporter = installed.load()) reporter->line(kind, text);
}
