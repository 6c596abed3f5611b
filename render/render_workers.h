#pragma once

#include <algorithm>
#include <thread>
#include <vector>

#include "render/render_state.h"
#include "trace/trace_counts.h"

// The render's threads: renderWorkers of them (at least one), the calling
// thread being worker 0.

inline int renderWorkerCount() { return std::clamp(renderWorkers, 1, maxRenderWorkers); }

// Runs work(worker) on `workers` threads and returns when all are done;
// each helper hands its trace counts over before it ends.
template <typename Work>
void onWorkers(int workers, const Work& work) {
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(workers - 1));
    for (int w = 1; w < workers; ++w) {
        helpers.emplace_back([&work, w] {
            work(w);
            flushTraceCounts();
        });
    }
    work(0);
    for (std::thread& t : helpers) t.join();
}
