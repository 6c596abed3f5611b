#pragma once

#include "render/camera.h"

// The picture of a camera moved by hand, in the window and in the page
// alike: each move starts the early passes (blocks of 8, then 4) through the
// new camera on a black frame, a newer move starts them over, and once the
// camera rests the front end renders in full through camera().
//
// The window renders the passes whole on its render workers (stopped by
// requestTraceStop when the next gesture comes); the page renders them a
// slice of rows at a time on its one thread, returning to its event loop
// between slices so that a newer move takes over at once.
class CameraPreview {
public:
    // The passes stop at blocks of this size: a quick picture while moving.
    static constexpr int finestBlock = 4;

    enum class Step {
        working,   // rows remain in this pass
        passDone,  // a pass is complete: a moment to show the preview
        finished,  // the last early pass is complete
        stopped,   // stopped by requestTraceStop before its end
    };

    // The camera moved: the frame goes black and the passes start over.
    void move(const Camera& camera);

    // Renders the next `rows` rows of the passes on the calling thread, or,
    // with rows ≤ 0, what remains of every pass on the render workers.
    Step advance(int rows = 0);

    const Camera& camera() const { return camera_; }

private:
    Camera camera_;
    int block_ = 0;  // the pass under way (0: none)
    int row_ = 0;    // its next row
};
