#include "app/render_session.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/camera_control.h"
#include "app/command_line.h"
#include "app/file_watcher.h"
#include "app/render_thread.h"
#include "render/render_loop.h"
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
// While the camera moves by hand, the passes down to blocks of this size.
constexpr int movingFinestBlock = 4;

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

// What the loop does next.
enum class Work { full, quick };

class Session {
public:
    Session(bool watch) : watching_(watch) {}

    bool start() {
        if (!watching_) return true;
        if (!watcher_.usable()) {
            std::fprintf(stderr, "glimmer: cannot watch files (%s); rendering once\n", watcher_.problem().c_str());
            return false;
        }
        watcher_.watch({dataFileName});
        return true;
    }

    // Runs one render (the first waits for the window) while looking out
    // for what would stop it.
    void run(Work work, bool waitForWindow) {
        clearTraceStop();
        std::atomic<bool> finished{false};
        bool completed = false;
        std::thread render([&] {
            if (work == Work::quick) {
                const std::optional<Camera> camera = movedCamera();
                completed = !camera || renderEarlyPasses(*camera, imageFrame(), movingFinestBlock);
            } else {
                completed = runGlimmerRender(
                    waitForWindow, [this] { afterReading(); }, true);
            }
            finished = true;
        });
        while (!finished) {
            if (changeSeen(pollMs)) requestTraceStop();
            if (rerenderWanted || gesturePending()) requestTraceStop();
        }
        render.join();
        if (!completed && work == Work::full) std::fprintf(stderr, "glimmer: render stopped; rendering again\n");
    }

    // Waits for the next render's moment: a gesture, a request, or a change
    // followed by quiet. A scene file that is gone is waited for.
    Work next() {
        bool goneSaid = false;
        for (;;) {
            switch (takeCameraWork(watching_ ? 0 : pollMs)) {
            case CameraWork::quick:
                return Work::quick;
            case CameraWork::full:
                return Work::full;
            case CameraWork::none:
                break;
            }
            if (rerenderWanted.exchange(false)) return Work::full;
            if (!watching_) continue;
            if (changeSeen(pollMs)) continue;
            if (!dirty_ || elapsedMilliseconds(lastChange_, millisecondClock()) < quietMs) continue;
            dirty_ = false;
            if (sceneExists()) return Work::full;
            if (!goneSaid) {
                std::fprintf(stderr, "%s: the scene file is gone; waiting for it to come back\n",
                             printable(dataFileName).c_str());
                goneSaid = true;
            }
        }
    }

private:
    void afterReading() {
        if (watching_) watcher_.watch(filesToWatch());
    }

    // Whether a watched file changed within `ms`.
    bool changeSeen(int ms) {
        if (!watching_) {
            if (ms > 0) sleepMilliseconds(ms);
            return false;
        }
        if (!watcher_.waitForChange(ms)) return false;
        dirty_ = true;
        lastChange_ = millisecondClock();
        return true;
    }

    bool watching_;
    FileWatcher watcher_;
    bool dirty_ = false;
    uint32_t lastChange_ = 0;
};

}  // namespace

void requestRerender() {
    rerenderWanted = true;
    requestTraceStop();
}

int runRenderSession(bool watch, bool waitForWindow) {
    Session session(watch);
    if (!session.start()) {
        runGlimmerRender(waitForWindow);
        return runExitStatus();
    }
    session.run(Work::full, waitForWindow);
    for (;;) {
        const Work work = session.next();
        // Nothing renders now: everything a render starts from goes back to
        // its start (a quick one keeps the scene it shows).
        if (work == Work::full) resetSceneTables();
        restartRender();
        session.run(work, false);
    }
}
