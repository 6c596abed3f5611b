#include "app/render_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/camera_control.h"
#include "app/command_line.h"
#include "app/file_watcher.h"
#include "app/render_thread.h"
#include "render/camera_preview.h"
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

// Why the scene cannot be read now ("" when it is a regular file): gone, or
// something else in its place (a pipe, a folder).
std::string sceneAbsence() {
    struct stat info;
    if (stat(dataFileName, &info) != 0) return "the scene file is gone; waiting for it to come back";
    if (S_ISREG(info.st_mode)) return "";
    const char* kind = S_ISDIR(info.st_mode) ? "a folder" : S_ISFIFO(info.st_mode) ? "a pipe" : "a special file";
    return std::string("the scene is ") + kind + ", not a regular file; waiting for a regular file";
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

    void start() {
        if (!watching_) return;
        watcher_.watch({dataFileName});
        sayFallback();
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
                if (camera) preview_.move(*camera);
                completed = !camera || preview_.advance() == CameraPreview::Step::finished;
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
        // The image as this render left it: its own write is not a save,
        // though the scene may read it (a texture of its own output).
        if (work == Work::full) ownImage_ = signatureOf(imageFileName);
    }

    // Waits for the next render's moment: a gesture, a request, or a change
    // followed by quiet. A scene file that is gone is waited for.
    Work next() {
        std::string said;  // why the scene cannot be read, once said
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
            if (!savedSinceRender()) continue;
            const std::string absence = sceneAbsence();
            if (absence.empty()) return Work::full;
            if (absence != said) {
                std::fprintf(stderr, "%s: %s\n", printable(dataFileName).c_str(), absence.c_str());
                said = absence;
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
        const bool changed = watcher_.waitForChange(ms);
        sayFallback();
        if (!changed) return false;
        dirty_ = true;
        lastChange_ = millisecondClock();
        return true;
    }

    // Whether a file changed other than by the last render's own write of
    // the image.
    bool savedSinceRender() {
        const std::set<std::string> changed = watcher_.takeChanges();
        return std::any_of(changed.begin(), changed.end(), [&](const std::string& file) {
            return !(signatureOf(file) == ownImage_ && ownImage_.exists);
        });
    }

    void sayFallback() {
        if (const std::string notice = watcher_.fallbackNotice(); !notice.empty()) {
            std::fprintf(stderr, "glimmer: %s\n", notice.c_str());
        }
    }

    bool watching_;
    CameraPreview preview_;
    FileWatcher watcher_;
    FileSignature ownImage_;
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
    session.start();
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
