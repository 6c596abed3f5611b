#pragma once

#include "render/render_state.h"
#include "util/byte_sink.h"

// The quality a JPEG picture is written with unless asked otherwise, and
// the range a user may ask for.
constexpr int defaultJpegQuality = 92;
constexpr int minJpegQuality = 1;
constexpr int maxJpegQuality = 100;

// The picture as a baseline JPEG file (libjpeg-turbo): 8-bit RGB stored as
// YCbCr at `quality`, with the colour kept at full resolution (4:4:4, so
// thin coloured edges stay sharp), from the samples the PPM encoder writes
// (ppmSample). Written to `out` row by row; false when `out` refused bytes
// or memory ran out.
bool encodeJPEG(const Frame& frame, int quality, ByteSink& out);
