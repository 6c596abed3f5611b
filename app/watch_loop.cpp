#include "app/watch_loop.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/file_watcher.h"
#include "app/render_thread.h"
#include "render/render_state.h"
#include "scene/file_lookup.h"
#include "scene/scene_tables.h"
#include "trace/trace.h"
#include "util/clock.h"
#include "util/printable.h"

namespace {

// A new render starts once the watched files have been quiet this long.
constexpr uint32_t quietMs = 50;
// How often the loop looks for events and requests while it waits.
constexpr int pollMs = 20;

std::atomic<bool> rerenderWanted{false};

bool sceneExists() {
    struct stat info;
    return stat(dataFileName, &info) == 0;
}

std::vector<std::string> filesToWatch() {
    std::vector<std::string> files = sceneFilesLookedAt();
    if (files.empty()) files.emplace_back(dataFileName);
    return files;
}

// Waits for the next render's moment: a change followed by quiet, or a
// request. A scene file that is gone is waited for.
void waitForNextRender(FileWatcher& watcher, bool dirty, uint32_t lastChange) {
    bool goneSaid = false;
    for (;;) {
        if (rerenderWanted.exchange(false)) return;
        if (watcher.waitForChange(pollMs)) {
            dirty = true;
            lastChange = millisecondClock();
            continue;
        }
        if (!dirty || elapsedMilliseconds(lastChange, millisecondClock()) < quietMs) continue;
        if (sceneExists()) return;
        if (!goneSaid) {
            std::fprintf(stderr, "%s: the scene file is gone; waiting for it to come back\n",
                         printable(dataFileName).c_str());
            goneSaid = true;
        }
        dirty = false;
    }
}

}  // namespace

void requestRerender() {
    rerenderWanted = true;
    requestTraceStop();
}

int watchAndRender(bool waitForWindow) {
    FileWatcher watcher;
    if (!watcher.usable()) {
        std::fprintf(stderr, "glimmer: cannot watch files (%s); rendering once\n", watcher.problem().c_str());
        runGlimmerRender(waitForWindow);
        return runExitStatus();
    }
    watcher.watch({dataFileName});
    bool first = true;
    bool dirty = false;
    uint32_t lastChange = 0;
    for (;;) {
        if (!first) {
            waitForNextRender(watcher, dirty, lastChange);
            dirty = false;
            // Nothing renders now: everything a render starts from goes back
            // to its start.
            resetSceneTables();
            restartRender();
        }
        clearTraceStop();
        std::atomic<bool> finished{false};
        bool completed = false;
        const bool waitHere = first && waitForWindow;
        std::thread render([&] {
            completed = runGlimmerRender(waitHere, [&] { watcher.watch(filesToWatch()); });
            finished = true;
        });
        first = false;
        while (!finished) {
            if (watcher.waitForChange(pollMs)) {
                dirty = true;
                lastChange = millisecondClock();
                requestTraceStop();
            }
            if (rerenderWanted) requestTraceStop();
        }
        render.join();
        if (!completed) std::fprintf(stderr, "glimmer: render stopped; rendering again\n");
    }
}
