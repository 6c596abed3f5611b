#include "app/file_watcher.h"

#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "util/clock.h"
#include "util/paths.h"

namespace {

// Everything that can leave a file different: written (each write, and the
// close that ends them), created, renamed into place or away, deleted,
// touched; and the watched folder itself removed or renamed.
constexpr uint32_t watchedEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// What matters of a folder or link on the way: that it appears or goes.
constexpr uint32_t wayEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
// Links followed on one path at most, as the system itself follows them.
constexpr int maxLinks = 40;
// Without inotify, how often the files' status is looked at, and the
// steps of the wait between.
constexpr uint32_t pollIntervalMs = 500;
constexpr int pollStepMs = 10;

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::string absolutePath(const std::string& file) {
    if (!file.empty() && file[0] == '/') return file;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return file;
    return std::string(cwd) + "/" + file;
}

std::deque<std::string> componentsOf(const std::string& path) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

FileSignature signatureOf(const std::string& file) {
    FileSignature s;
    struct stat info;
    if (stat(file.c_str(), &info) != 0) return s;
    s.exists = true;
    s.device = info.st_dev;
    s.inode = info.st_ino;
    s.mode = info.st_mode;
    s.size = info.st_size;
    s.modifiedNs = nanoseconds(info.st_mtim);
    s.changedNs = nanoseconds(info.st_ctim);
    return s;
}

// Walks the path from the root, as the system resolves it: each folder on
// the way is watched for the name that leads on; a link's entry is watched
// and its target walked in its place. The walk stops at the first name that
// does not exist (its folder sees it appear) or that is not a folder.
std::vector<WatchPlace> watchPlaces(const std::string& file) {
    std::vector<WatchPlace> places;
    std::deque<std::string> rest = componentsOf(absolutePath(file));
    std::string folder = "/";
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            folder = folderOf(folder);
            continue;
        }
        const bool last = rest.empty();
        places.push_back({folder, name, !last});
        const std::string next = joined(folder, name);
        struct stat info;
        if (lstat(next.c_str(), &info) != 0) break;
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
            if (n <= 0 || ++links > maxLinks) break;
            const std::string to(target, static_cast<size_t>(n));
            std::deque<std::string> parts = componentsOf(to);
            rest.insert(rest.begin(), parts.begin(), parts.end());
            if (to[0] == '/') folder = "/";
            continue;
        }
        if (last || !S_ISDIR(info.st_mode)) break;
        folder = next;
    }
    return places;
}

FileWatcher::FileWatcher() {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        startPolling(errno == EMFILE ? "the system allows no more inotify instances" : std::strerror(errno));
    }
}

FileWatcher::~FileWatcher() {
    if (fd_ >= 0) close(fd_);
}

void FileWatcher::startPolling(const std::string& why) {
    polling_ = true;
    pollingWhy_ = why;
    for (const int wd : watches_) inotify_rm_watch(fd_, wd);
    watches_.clear();
    places_.clear();
    polled_.clear();
    for (const std::string& file : files_) polled_[file] = signatureOf(file);
}

void FileWatcher::watch(const std::vector<std::string>& files) {
    const std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
    for (const std::string& file : files) {
        if (!file.empty()) files_.push_back(file);
    }
    establish();
}

void FileWatcher::establish() {
    if (polling_) {
        std::map<std::string, FileSignature> polled;
        for (const std::string& file : files_) {
            const auto known = polled_.find(file);
            polled[file] = known != polled_.end() ? known->second : signatureOf(file);
        }
        polled_ = std::move(polled);
        return;
    }
    std::set<int> watches;
    std::map<std::pair<int, std::string>, std::vector<std::pair<std::string, bool>>> places;
    std::map<std::string, int> descriptorOf;
    for (const std::string& file : files_) {
        for (const WatchPlace& place : watchPlaces(file)) {
            auto found = descriptorOf.find(place.folder);
            if (found == descriptorOf.end()) {
                // Adding a folder watched already gives its descriptor again.
                const int wd = inotify_add_watch(fd_, place.folder.c_str(), watchedEvents | IN_ONLYDIR);
                if (wd < 0 && (errno == ENOSPC || errno == ENOMEM)) {
                    for (const int added : watches) inotify_rm_watch(fd_, added);
                    startPolling("the system allows no more inotify watches");
                    return;
                }
                // A folder gone since the walk: its parent's watch sees that.
                if (wd < 0) continue;
                found = descriptorOf.emplace(place.folder, wd).first;
                watches.insert(wd);
            }
            places[{found->second, place.name}].emplace_back(file, place.way);
        }
    }
    for (const int wd : watches_) {
        if (watches.count(wd) == 0) inotify_rm_watch(fd_, wd);
    }
    watches_ = std::move(watches);
    places_ = std::move(places);
}

bool FileWatcher::poll(int timeoutMs) {
    const uint32_t start = millisecondClock();
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            const uint32_t now = millisecondClock();
            if (elapsedMilliseconds(lastPollMs_, now) >= pollIntervalMs) {
                lastPollMs_ = now;
                bool changed = false;
                for (auto& [file, known] : polled_) {
                    const FileSignature current = signatureOf(file);
                    if (current == known) continue;
                    known = current;
                    changed_.insert(file);
                    changed = true;
                }
                if (changed) return true;
            }
        }
        if (elapsedMilliseconds(start, millisecondClock()) >= static_cast<uint32_t>(std::max(timeoutMs, 0))) {
            return false;
        }
        sleepMilliseconds(pollStepMs);
    }
}

bool FileWatcher::waitForChange(int timeoutMs) {
    if (polling_) return poll(timeoutMs);
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    bool changed = false;
    bool again = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        const std::lock_guard<std::mutex> lock(mutex_);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: any file may have changed.
                changed_.insert(files_.begin(), files_.end());
                changed = again = true;
                continue;
            }
            if (event->len == 0) {
                // The folder itself removed or renamed: whatever lay beyond
                // it is reached another way now, if at all.
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) again = true;
                continue;
            }
            const auto found = places_.find({event->wd, event->name});
            if (found == places_.end()) continue;
            for (const auto& [file, way] : found->second) {
                if (way && (event->mask & wayEvents) == 0) continue;
                changed_.insert(file);
                changed = true;
                if (way || (event->mask & wayEvents) != 0) again = true;
            }
        }
    }
    if (again) {
        const std::lock_guard<std::mutex> lock(mutex_);
        establish();
    }
    return changed;
}

std::set<std::string> FileWatcher::takeChanges() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(changed_, {});
}

std::string FileWatcher::fallbackNotice() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!polling_ || pollingSaid_) return "";
    pollingSaid_ = true;
    return "cannot watch files (" + pollingWhy_ + "); checking them every 0.5 s instead";
}
