#pragma once

// x raised to y with the same bits on every processor and in every build.
// std::pow is the one inexact library call the pictures use (the highlight
// term), and glibc picks a fused multiply-add path at run time on processors
// that have it, while WebAssembly has none: two machines could write
// different last bits. Native builds call musl's pow (linked from Debian's
// musl-dev, see scripts/musl-pow), which never fuses; WebAssembly builds get
// the very same routine from emscripten's musl-based C library.
#ifdef __EMSCRIPTEN__
#include <cmath>
inline double samePow(double x, double y) { return std::pow(x, y); }
#else
extern "C" double glintbox_pow(double x, double y);
inline double samePow(double x, double y) { return glintbox_pow(x, y); }
#endif
