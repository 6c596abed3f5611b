#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The lines a render says on the console besides each step's bracketed
// line, as text for the reporter.

// "Raytracing from file SCENE into IMAGE at [WxH]", the names escaped.
std::string bannerLine(const char* sceneFile, const char* imageFile, int width, int height);

// Elapsed milliseconds as the timing lines show them: seconds, a point,
// then the remaining milliseconds without leading zeros (1062 → "1.62").
std::string formatSeconds(uint32_t milliseconds);

// The run's last lines: "[printing time status]", the two timing lines (all
// of it, and the rendering alone) and "[exiting thread]".
std::vector<std::string> timingLines(uint32_t everythingMs, uint32_t renderingMs);
