#include "app/file_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "util/paths.h"

namespace {

// Everything that can leave a file different: written (each write, and the
// close that ends them), created, renamed into place or away, deleted,
// touched. A queue overflow counts as a change of everything.
constexpr uint32_t watchedEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;

}  // namespace

FileWatcher::FileWatcher() {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) problem_ = std::strerror(errno);
}

FileWatcher::~FileWatcher() {
    if (fd_ >= 0) close(fd_);
}

void FileWatcher::watch(const std::vector<std::string>& files) {
    if (fd_ < 0) return;
    std::map<std::string, std::set<std::string>> wanted;
    for (const std::string& file : files) {
        if (file.empty()) continue;
        wanted[folderOf(file)].emplace(baseName(file));
        // A link's target changes without the link changing.
        char resolved[PATH_MAX];
        if (realpath(file.c_str(), resolved) != nullptr && file != resolved) {
            wanted[folderOf(resolved)].emplace(baseName(resolved));
        }
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::string, int> watches;
    std::map<int, std::set<std::string>> names;
    for (const auto& [folder, inFolder] : wanted) {
        // Adding a folder watched already gives its descriptor again. A
        // folder that does not exist cannot be watched; its files are then
        // noticed only through the others.
        const int wd = inotify_add_watch(fd_, folder.c_str(), watchedEvents | IN_ONLYDIR);
        if (wd < 0) continue;
        watches[folder] = wd;
        names[wd].insert(inFolder.begin(), inFolder.end());
    }
    for (const auto& [folder, wd] : watchOf_) {
        if (names.count(wd) == 0) inotify_rm_watch(fd_, wd);
    }
    watchOf_ = std::move(watches);
    namesOf_ = std::move(names);
}

bool FileWatcher::waitForChange(int timeoutMs) {
    if (fd_ < 0) {
        if (timeoutMs > 0) usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        const std::lock_guard<std::mutex> lock(mutex_);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true;
                continue;
            }
            if (event->len == 0) continue;  // about the folder itself
            const auto names = namesOf_.find(event->wd);
            if (names != namesOf_.end() && names->second.count(event->name) > 0) changed = true;
        }
    }
    return changed;
}
