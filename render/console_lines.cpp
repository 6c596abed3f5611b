#include "render/console_lines.h"

#include <cstdio>

#include "util/clock.h"
#include "util/printable.h"

void printBanner(const char* sceneFile, const char* imageFile, int width, int height) {
    std::printf("Raytracing from file %s into %s at [%dx%d]\n", printable(sceneFile).c_str(),
                printable(imageFile).c_str(), width, height);
}

std::string formatSeconds(uint32_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u", milliseconds / 1000u, milliseconds % 1000u);
    return text;
}

void printTimings(uint32_t started, uint32_t renderStarted, uint32_t renderEnded, uint32_t ended) {
    std::printf("[printing time status]\n");
    std::printf(" Completed everything including I/O in %s seconds.\n",
                formatSeconds(elapsedMilliseconds(started, ended)).c_str());
    std::printf(" Completed rendering in %s seconds\n",
                formatSeconds(elapsedMilliseconds(renderStarted, renderEnded)).c_str());
    std::printf("[exiting thread]\n");
    std::fflush(stdout);
}
