/*
 * Runs the render on a worker thread while this thread wakes every 200 ms to redraw the progress
 * line, fitted to the terminal's width. The `finished` flag, set under the mutex, ends the loop;
 * the worker is then joined and the run's exit status returned.
 */
#include "app/batch.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/progress_line.h"
#include "app/render_thread.h"
#include "util/clock.h"

namespace {

constexpr int progressPollMs = 200;

int terminalColumns() {
    winsize size{};
    // Zero when ioctl fails, as it does when standard error is not a terminal.
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace

int runBatch() {
    enableProgressLine(isatty(STDERR_FILENO) == 1);
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread worker([&] {
        runGlimmerRender(false);
        const std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        done.notify_one();
    });
    ProgressEstimate estimate(millisecondClock());
    std::unique_lock<std::mutex> lock(mutex);
    while (!done.wait_for(lock, std::chrono::milliseconds(progressPollMs), [&] { return finished; })) {
        showProgressLine(fitToWidth(formatProgress(estimate.read(millisecondClock())), terminalColumns()));
    }
    lock.unlock();
    worker.join();
    return runExitStatus();
}
