#pragma once

#include <cstdint>
#include <string>

// The lines a render prints on standard output besides each step's bracketed
// line.

// "Raytracing from file SCENE into IMAGE at [WxH]", the names escaped.
void printBanner(const char* sceneFile, const char* imageFile, int width, int height);

// Elapsed milliseconds as the timing lines print them: seconds, a point,
// then the remaining milliseconds without leading zeros (1062 → "1.62").
std::string formatSeconds(uint32_t milliseconds);

// The run's last lines: "[printing time status]", the two timing lines
// (from `started` to `ended` for everything, from `renderStarted` to
// `renderEnded` for the rendering) and "[exiting thread]".
void printTimings(uint32_t started, uint32_t renderStarted, uint32_t renderEnded, uint32_t ended);
