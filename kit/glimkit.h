#pragma once

#include <string>
#include <vector>

// glimkit's command line, run: what to print on each stream and the exit
// status (0 done, 1 the model could not be converted, 2 command line
// refused). `--output FILE` output is written by the caller.
struct KitRun {
    int status = 0;
    std::string out;         // standard output
    std::string errors;      // standard error
    std::string outputFile;  // where `out` goes instead of standard output, when given
};

KitRun runKit(const std::vector<std::string>& args);

// Why `output` must not be written, or "": a user's file is never
// overwritten, only a new or empty one is written. Checked before converting
// and again before writing.
std::string outputRefusal(const std::string& output);
