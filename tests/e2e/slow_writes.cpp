// A shim the tests preload into glimmer (LD_PRELOAD) to act while it writes
// its image: every write to its temporary image file (a name holding
// ".glimmer-") pauses GLINTBOX_SLOW_WRITE_MS milliseconds first and takes
// at most 4 KiB. Nothing of this is in the program itself.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

bool writesTheTemporaryImage(int fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    return std::strstr(target, ".glimmer-") != nullptr;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto realWrite = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    if (writesTheTemporaryImage(fd)) {
        const char* setting = std::getenv("GLINTBOX_SLOW_WRITE_MS");
        const long ms = setting != nullptr ? std::atol(setting) : 0;
        const timespec pause{ms / 1000, (ms % 1000) * 1000000};
        nanosleep(&pause, nullptr);
        if (size > 4096) size = 4096;
    }
    return realWrite(fd, data, size);
}
