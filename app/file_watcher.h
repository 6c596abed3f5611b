#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Tells when a file of a set changes: written in place, replaced by a
// rename (how most editors save), created, deleted or touched. It watches
// the files' folders (inotify), not the files, so a file that is replaced,
// or that does not exist yet, is seen too. A symbolic link's target is
// watched as well as the link.
class FileWatcher {
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Whether the watching could be set up; why not, when not.
    bool usable() const { return fd_ >= 0; }
    const std::string& problem() const { return problem_; }

    // Watches these files from now on, in place of the ones watched before.
    // May be called from another thread than waitForChange.
    void watch(const std::vector<std::string>& files);

    // Waits up to `timeoutMs` for an event about a watched file; true when
    // one came (every pending event is consumed).
    bool waitForChange(int timeoutMs);

private:
    int fd_ = -1;
    std::string problem_;
    std::mutex mutex_;
    std::map<std::string, int> watchOf_;            // folder → watch descriptor
    std::map<int, std::set<std::string>> namesOf_;  // watch descriptor → watched names in its folder
    // (two paths of one folder, "." and its full path, share a descriptor)
};
