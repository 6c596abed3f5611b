#include "app/camera_control.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "util/clock.h"

namespace {

// A turn of the wheel is one gesture until the wheel rests this long.
constexpr uint32_t wheelRestMs = 300;

std::mutex mutex;
std::condition_variable changed;

// What the window's callbacks reported, not yet taken.
struct Input {
    int width = 1, height = 1;
    unsigned presses = 0;  // counts the presses, so a new drag is seen
    Drag drag = Drag::orbit;
    int pressX = 0, pressY = 0, x = 0, y = 0;
    bool moved = false;     // since the last taking
    bool released = false;  // a drag ended and was not taken yet
    bool dragged = false;   // the drag under way moved the camera
    int wheel = 0;          // steps not taken yet
    uint32_t lastWheelMs = 0;
    bool wheeling = false;  // a turn of the wheel not yet at rest
    bool home = false;
} input;

// The render thread's side: the file's camera, the one moved by hand, and
// the drag under way.
struct View {
    bool haveFile = false;
    Camera file;
    std::optional<Camera> moved;
    unsigned presses = 0;
    Camera dragStart;
    Vector target;
} view;

Camera shown() { return view.moved ? *view.moved : view.file; }

bool wheelRests(uint32_t now) { return input.wheeling && elapsedMilliseconds(input.lastWheelMs, now) >= wheelRestMs; }

bool anythingNew(uint32_t now) {
    return input.moved || input.released || input.wheel != 0 || input.home || input.presses != view.presses ||
           wheelRests(now);
}

// A callback's report: `note` changes the input under the lock, then the
// render thread is woken.
template <class Note>
void report(Note note) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        note();
    }
    changed.notify_all();
}

}  // namespace

void setGestureArea(int width, int height) {
    const std::lock_guard<std::mutex> lock(mutex);
    input.width = width > 0 ? width : 1;
    input.height = height > 0 ? height : 1;
}

void pointerPressed(int x, int y, Drag drag) {
    report([&] {
        ++input.presses;
        input.drag = drag;
        input.pressX = input.x = x;
        input.pressY = input.y = y;
        input.released = false;
        input.dragged = false;
    });
}

void pointerMoved(int x, int y) {
    report([&] {
        input.x = x;
        input.y = y;
        input.moved = true;
    });
}

void pointerReleased() {
    report([] { input.released = true; });
}

void wheelTurned(int steps) {
    report([&] {
        input.wheel += steps;
        input.lastWheelMs = millisecondClock();
        input.wheeling = true;
    });
}

void cameraHome() {
    report([] { input.home = true; });
}

std::string shownCameraStatements() {
    const std::lock_guard<std::mutex> lock(mutex);
    return cameraStatements(shown());
}

bool gesturePending() {
    const std::lock_guard<std::mutex> lock(mutex);
    return anythingNew(millisecondClock());
}

CameraWork takeCameraWork(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(ms), [] { return anythingNew(millisecondClock()); });
    CameraWork work = CameraWork::none;
    if (!view.haveFile) return work;  // nothing read yet to move
    if (input.home) {
        input = Input{input.width, input.height, input.presses};
        view.moved.reset();
        return CameraWork::full;
    }
    // A new drag turns about what the eye looks at now.
    if (input.presses != view.presses) {
        view.presses = input.presses;
        view.dragStart = shown();
        view.target = cameraTarget(view.dragStart);
    }
    if (input.moved) {
        input.moved = false;
        const double dx = static_cast<double>(input.x - input.pressX) / input.width;
        const double dy = static_cast<double>(input.y - input.pressY) / input.height;
        view.moved = dragCamera(view.dragStart, view.target, input.drag, dx, dy);
        input.dragged = true;
        work = CameraWork::quick;
    }
    if (input.released) {
        input.released = false;
        if (input.dragged) work = CameraWork::full;
        input.dragged = false;
    }
    if (input.wheel != 0) {
        const Camera start = shown();
        view.moved = dollyCamera(start, cameraTarget(start), input.wheel);
        input.wheel = 0;
        if (work == CameraWork::none) work = CameraWork::quick;
    } else if (wheelRests(millisecondClock())) {
        input.wheeling = false;
        work = CameraWork::full;
    }
    return work;
}

std::optional<Camera> movedCamera() {
    const std::lock_guard<std::mutex> lock(mutex);
    return view.moved;
}

void fileCameraRead(const Camera& camera) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (view.haveFile && !sameCamera(camera, view.file)) view.moved.reset();
    view.file = camera;
    view.haveFile = true;
}
