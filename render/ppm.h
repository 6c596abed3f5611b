#pragma once

#include "math/color.h"
#include "render/render_state.h"
#include "util/byte_sink.h"

// The plain PPM ("P3") the renderer writes: header, creator comment, then
// each sample as trunc(255 · component), five pixels to a line (counted
// within each row), rows top first, a line end at the very end. Written to
// `out` row by row. False when `out` refused bytes.
bool encodePPM(const Frame& frame, ByteSink& out);

// One sample as written: trunc(255 · component) within 0..255; samples that
// would fall outside (negative, not-a-number, above 1) are written as the
// nearest bound.
int ppmSample(double component);
