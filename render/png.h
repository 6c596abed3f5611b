#pragma once

#include "math/color.h"
#include "render/render_state.h"
#include "util/byte_sink.h"

// The picture as a PNG file: 8-bit RGB, not interlaced, rows top first, each
// sample exactly what the PPM encoder writes (ppmSample). The bytes are the
// same for the same pixels on every run. Written to `out` row by row; false
// when `out` refused bytes or memory ran out.
bool encodePNG(const Frame& frame, ByteSink& out);
