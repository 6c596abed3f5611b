#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Tells when a file of a set changes: written in place, replaced by a
// rename (how most editors save), created, deleted or touched, or reached
// another way because a folder or a link on its path was created, removed,
// renamed or retargeted.
//
// It watches folders (inotify), not files: for each file, every existing
// folder on its path with the name that leads on, following symbolic links
// (the link's own entry and the target's path both), down to the file's
// own folder. A folder that does not exist yet is watched through its
// nearest existing ancestor, so creating it, and then the file, counts.
// After any such change on the way the watches are set up again.
//
// When the system refuses watches (out of inotify instances or watches) it
// says so once (fallbackNotice) and checks the files' status every half
// second instead, so saves still count.

// What a change is judged by: a file's identity, size, times and kind, as
// stat gives them (following links); `exists` false when there is none.
struct FileSignature {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileSignature&) const = default;
};
FileSignature signatureOf(const std::string& file);

// The folders to watch for `file` (absolute, or relative to the working
// directory) and the name in each that matters: a `way` name is a folder or
// link that leads on, whose creation, removal or renaming matters; the
// last is the file itself (and, for a file that is a link, its target's).
struct WatchPlace {
    std::string folder;
    std::string name;
    bool way = false;
};
std::vector<WatchPlace> watchPlaces(const std::string& file);

class FileWatcher {
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches these files from now on, in place of the ones watched before.
    // May be called from another thread than waitForChange.
    void watch(const std::vector<std::string>& files);

    // Waits up to `timeoutMs` for a change to a watched file; true when one
    // came. The files that changed are gathered until takeChanges.
    bool waitForChange(int timeoutMs);

    // The files that changed since the last call (as given to watch), and
    // empties the list.
    std::set<std::string> takeChanges();

    // Once, when the watcher has fallen back to checking the files' status:
    // why, to say on standard error; "" otherwise and afterwards.
    std::string fallbackNotice();

private:
    // Sets up the watches for files_ again; falls back to polling when the
    // system refuses one. Called with mutex_ held (or alone, on construction).
    void establish();
    void startPolling(const std::string& why);
    bool poll(int timeoutMs);

    int fd_ = -1;  // stays open once made, even when polling
    std::atomic<bool> polling_{false};
    std::mutex mutex_;
    std::string pollingWhy_;
    bool pollingSaid_ = false;
    uint32_t lastPollMs_ = 0;
    std::vector<std::string> files_;
    std::map<std::string, FileSignature> polled_;  // each file as the last poll found it
    std::set<int> watches_;
    // (watch descriptor, name in its folder) → the files it matters to, and
    // whether it is on their way (only its appearing and disappearing count)
    // or the file itself (every change counts).
    std::map<std::pair<int, std::string>, std::vector<std::pair<std::string, bool>>> places_;
    std::set<std::string> changed_;
};
