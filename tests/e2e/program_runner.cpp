/*
 * Runs glimmer in the background through a detached shell that writes its pid to pid.txt and, once
 * it ends, its exit status to status.txt. The other methods poll those files, so start must come
 * first.
 */
#include "program_runner.h"

#include <cstdlib>

BackgroundGlimmer::~BackgroundGlimmer() {
    // A known pid with an empty status.txt means glimmer may still be running, so it is killed and
    // its end awaited.
    if (pid_.empty() || !readFile(path("status.txt")).empty()) return;
    runCommand("kill -9 " + pid_ + " 2>/dev/null");
    awaitStatus();
}

bool BackgroundGlimmer::start(const std::string& args, const std::string& environment) {
    for (const char* file : {"stdout.txt", "stderr.txt", "pid.txt", "status.txt"}) std::remove(path(file).c_str());
    // The subshell itself runs in the background, so runCommand returns at once. Its wait writes
    // status.txt only after glimmer ends.
    runCommand("cd " + dir_ + " && (" + environment + " " + glimmerPath() + " " + args +
               " >stdout.txt 2>stderr.txt & echo $! >pid.txt; wait $!; echo $? >status.txt) >/dev/null 2>&1 &");
    waitUntil([&] { return !trimmed(readFile(path("pid.txt"))).empty(); }, 10);
    pid_ = trimmed(readFile(path("pid.txt")));
    return !pid_.empty();
}

void BackgroundGlimmer::signal(const std::string& name) const { runCommand("kill -" + name + " " + pid_); }

int BackgroundGlimmer::awaitStatus(double seconds) {
    if (!waitUntil([&] { return !readFile(path("status.txt")).empty(); }, seconds)) return -1;
    return std::atoi(readFile(path("status.txt")).c_str());
}

bool BackgroundGlimmer::awaitLine(const std::string& line, double seconds, int times) const {
    // The newline put before the output lets the first line match whole, so "[raytracing]" counts
    // only lines equal to it.
    return waitUntil([&] { return occurrences("\n" + output(), "\n" + line + "\n") >= times; }, seconds);
}

std::string BackgroundGlimmer::output() const { return readFile(path("stdout.txt")); }
std::string BackgroundGlimmer::errors() const { return readFile(path("stderr.txt")); }

std::string slowWritesEnvironment(int ms) {
    // The sanitizers' runtime wants to come first among the preloaded
    // libraries; the shim does not disturb it.
    return std::string("LD_PRELOAD=") + SLOW_WRITES_PATH + " GLINTBOX_SLOW_WRITE_MS=" + std::to_string(ms) +
           " ASAN_OPTIONS=verify_asan_link_order=0";
}
