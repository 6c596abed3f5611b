#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Running work that may crash, allocate without end or never finish (the
// import library on a hostile model file) where it cannot take the caller
// down with it: in a child process with limits on memory, stack and time.

struct SandboxLimits {
    size_t memoryBytes = size_t{3} << 30;
    size_t stackBytes = size_t{8} << 20;
    int seconds = 60;
    // The largest answer the caller takes: a child that says more is
    // killed, so the caller holds no more than this.
    size_t answerBytes = SIZE_MAX;
};

struct SandboxResult {
    bool ok = false;
    std::string output;   // what the work returned, when ok
    std::string failure;  // what happened to it, when not: "crashed (segmentation fault)", ...
};

// Runs `work` in a forked child and hands back the bytes it returns. The
// child's standard error is silenced; a child that ends by a signal, exits
// without an answer, grows past the memory limit or outlives the time limit
// or answers at greater length than allowed is killed and described in
// `failure`.
SandboxResult runSandboxed(const std::function<std::string()>& work, const SandboxLimits& limits = {});
