#pragma once

#include <cstddef>

#include "render/camera.h"
#include "render/render_state.h"

// A band of a picture's rows, rendered on its own: what a farm splits one
// large picture into, each machine rendering some rows.

struct RowBand {
    int first = 0;   // the band's top row, 0 being the picture's top
    int last = 0;    // its bottom row, inclusive
    int height = 0;  // the whole picture's rows
};

// Renders rows band.first to band.last of a picture frame.width × band.height
// into `frame` (band.last − band.first + 1 rows high, its row 0 being
// band.first), each pixel exactly as renderImage gives it in the whole
// picture: stacked, the bands are the whole picture, byte for byte. Uses
// renderWorkers threads. False when stopped (requestTraceStop).
// Says so and returns false, too, when there is no memory to follow the
// pass from as high up as it must.
bool renderRowBand(const Camera& camera, const Frame& frame, const RowBand& band);

// The memory a band of this width takes while it renders, beyond its frame,
// when the pass need not be followed from above it (as it usually need not).
size_t rowBandBytes(int width, const RowBand& band);
