#pragma once

#include <string>

// Texture files made to take long, made here (for the benchmarks and the
// tests) rather than kept as files.

enum class JpegScans {
    baseline,     // one interleaved scan
    progressive,  // libjpeg's simple progression
    perComponent  // sequential, one scan per component
};

// A JPEG of width × height seeded colours, its scans as asked.
std::string makeJpeg(int width, int height, JpegScans scans);

// The same JPEG with its last scan (for a progressive one, a refinement)
// again `times` times before its end: each repeat a pass over the
// coefficients that refines nothing.
std::string withLastScanRepeated(const std::string& jpeg, int times);

// A 1 × 1 run-length bitmap (white) followed by `runs` runs that start past
// its row's end.
std::string runsPastTheRow(int runs);
