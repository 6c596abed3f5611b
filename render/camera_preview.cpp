/*
 * Runs the preview passes of CameraPreview. move stores the camera and resets to the coarsest
 * pass. advance then renders either a slice of rows of the current pass or, with no row count,
 * everything left. Each pass halves the block size; block_ 0 means nothing remains.
 */
#include "render/camera_preview.h"

#include "render/render_loop.h"
#include "render/render_state.h"

namespace {

constexpr int coarsestBlock = 8;

}  // namespace

void CameraPreview::move(const Camera& camera) {
    camera_ = camera;
    restartRender();
    block_ = coarsestBlock;
    row_ = 0;
}

CameraPreview::Step CameraPreview::advance(int rows) {
    if (block_ == 0) return Step::finished;
    const Frame frame = imageFrame();
    if (rows <= 0) {
        // Nothing has been sliced yet, so all the passes go to renderEarlyPasses in one call.
        if (block_ == coarsestBlock && row_ == 0) {
            block_ = 0;
            return renderEarlyPasses(camera_, frame, finestBlock) ? Step::finished : Step::stopped;
        }
        // Begun in slices: the rest of it on this thread.
        while (advance(frame.height) != Step::finished) {
        }
        return Step::finished;
    }
    renderPassRows(camera_, frame, block_, row_, row_ + rows);
    row_ += rows;
    if (row_ < frame.height) return Step::working;
    row_ = 0;
    // Going from 8 to 4 gives passDone; going from 4 to 2 falls below finestBlock and finishes.
    block_ /= 2;
    if (block_ < finestBlock) {
        block_ = 0;
        return Step::finished;
    }
    return Step::passDone;
}
