#pragma once

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

// A small lit scene: a sphere on a floor, two lights.
inline std::string smallScene() {
    return "eye { 0 1 -6 }\n"
           "image { <-2 3 -2> <2 3 -2> <2 -1 -2> <-2 -1 -2> }\n"
           "light_position { -3 5 -5 }\n"
           "light_position { 4 6 -3 }\n"
           "material { <0.9 0.2 0.2> <1 1 1> <0.2 0.7 0.5 30> 0 <1 1> }\n"
           "sphere { <0, 1, 2>, 1 }\n"
           "material { <0.8 0.8 0.8> <1 1 1> <0.2 0.7 0 1> 0 <1 1> }\n"
           "triangle { <-10, 0, -10>, <-10, 0, 10>, <10, 0, 10> }\n"
           "triangle { <-10, 0, -10>, <10, 0, 10>, <10, 0, -10> }\n";
}

// The small scene behind a row of glass balls: their refracted and mirrored
// rays make it slow enough (about a second at 300 × 300 in the optimised
// build) to watch it render or to interrupt it.
inline std::string slowScene() {
    std::string scene = smallScene() + "material { <1 1 1> <1 1 1> <0.1 0.1 0.9 5> 0.9 <1.5 1> }\n";
    for (int i = 0; i < 6; ++i) scene += "sphere { <" + std::to_string(i * 0.5 - 1.25) + ", 0.5, -1>, 0.3 }\n";
    return scene;
}

// glimmer started in the background in a test's folder: its standard output
// and error go to stdout.txt and stderr.txt there, its exit status to
// status.txt once it ends. A glimmer still running when this is destroyed is
// killed, and its end awaited, so nothing writes into a removed folder.
class BackgroundGlimmer {
public:
    explicit BackgroundGlimmer(std::string dir) : dir_(std::move(dir)) {}
    ~BackgroundGlimmer();
    BackgroundGlimmer(const BackgroundGlimmer&) = delete;
    BackgroundGlimmer& operator=(const BackgroundGlimmer&) = delete;

    // Runs `environment glimmer args` (batch mode unless the environment
    // names a display); false when it could not be started.
    bool start(const std::string& args, const std::string& environment = "env -u DISPLAY");
    // Sends a signal ("INT", "TERM", ...).
    void signal(const std::string& name) const;
    // The exit status once it ended, or -1 when it did not within `seconds`.
    int awaitStatus(double seconds = 30);
    // Whether standard output shows `line` (a whole line) within `seconds`,
    // or `times` such lines.
    bool awaitLine(const std::string& line, double seconds = 30, int times = 1) const;

    std::string output() const;
    std::string errors() const;
    const std::string& pid() const { return pid_; }

private:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
    std::string pid_;
};

// The lines "[exiting thread]" in `output`: how many renders a glimmer ended.
inline int rendersIn(const std::string& output) { return occurrences(output, "[exiting thread]\n"); }

// The environment that slows every write glimmer makes to its temporary
// image file (see slow_writes.cpp), `ms` milliseconds a write: a test can
// then act while the file is being written.
std::string slowWritesEnvironment(int ms);

// Replaces the figures of the two timing lines by "#", which every run
// prints differently.
inline std::string maskTimings(const std::string& text) {
    std::string out;
    for (const std::string& line : splitLines(text)) {
        const std::string everything = " Completed everything including I/O in ";
        const std::string rendering = " Completed rendering in ";
        if (line.rfind(everything, 0) == 0)
            out += everything + "# seconds.\n";
        else if (line.rfind(rendering, 0) == 0)
            out += rendering + "# seconds\n";
        else
            out += line + "\n";
    }
    return out;
}
