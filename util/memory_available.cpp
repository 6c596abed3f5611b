#include "util/memory_available.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The number after `key` in a "key value" file (kB when `kilobytes`).
bool valueOf(const std::string& file, const std::string& key, size_t& value, bool kilobytes) {
    // Line by line: a line whose value is not a number ("Name:  glimmer" in
    // /proc/self/status) must not end the search.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        unsigned long long v = 0;
        if (words >> name && name == key && words >> v) {
            value = kilobytes ? static_cast<size_t>(v) * 1024 : static_cast<size_t>(v);
            return true;
        }
    }
    return false;
}

// A file holding one number ("max" for none).
bool numberIn(const std::string& file, size_t& value) {
    std::ifstream in(file);
    unsigned long long v = 0;
    if (!(in >> v)) return false;
    value = static_cast<size_t>(v);
    return true;
}

// What the control group's memory limit leaves, or SIZE_MAX.
size_t cgroupRoom() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    size_t room = SIZE_MAX;
    while (std::getline(groups, line)) {
        // "0::/path" (v2) or "4:memory:/path" (v1).
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        size_t limit = 0, used = 0;
        if (controllers.empty()) {
            // v2: every group on the way up may limit.
            for (std::string p = path;; p = p.substr(0, p.rfind('/'))) {
                const std::string dir = "/sys/fs/cgroup" + (p == "/" ? "" : p);
                if (numberIn(dir + "/memory.max", limit) && numberIn(dir + "/memory.current", used)) {
                    room = std::min(room, limit > used ? limit - used : 0);
                }
                if (p.empty() || p == "/") break;
            }
        } else if (controllers == "memory") {
            const std::string dir = "/sys/fs/cgroup/memory" + (path == "/" ? "" : path);
            if (valueOf(dir + "/memory.stat", "hierarchical_memory_limit", limit, false) &&
                numberIn(dir + "/memory.usage_in_bytes", used)) {
                room = std::min(room, limit > used ? limit - used : 0);
            }
        }
    }
    return room;
}

}  // namespace

size_t memoryAvailable() {
    size_t room = SIZE_MAX;
    size_t available = 0;
    if (valueOf("/proc/meminfo", "MemAvailable:", available, true)) room = available;
    room = std::min(room, cgroupRoom());
    rlimit limit{};
    size_t mapped = 0;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        valueOf("/proc/self/status", "VmSize:", mapped, true)) {
        const size_t cap = static_cast<size_t>(limit.rlim_cur);
        room = std::min(room, cap > mapped ? cap - mapped : 0);
    }
    return room;
}

std::string bytesInWords(size_t bytes) {
    char text[32];
    if (bytes >= 1000000000) {
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    }
    return text;
}

size_t peakResidentBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return 0;
    // Linux gives kibibytes.
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}
