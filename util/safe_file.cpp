#include "util/safe_file.h"

#include <fcntl.h>
#ifndef __EMSCRIPTEN__
#include <sys/statfs.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/paths.h"
#include "util/printable.h"
#include "util/write_all.h"

namespace {

// The temporary file of the write under way: its path is complete before
// the flag is raised, so a signal handler reading it never sees half a name.
char pendingTemporary[PATH_MAX];
std::atomic<bool> temporaryPending{false};

// An in-place write under way: a caught signal that arrives meanwhile is
// kept here and ends the process once the file is whole again.
std::atomic<bool> inPlaceWriting{false};
std::atomic<int> deferredSignal{0};

// A chain of links longer than this is a loop (the kernel's own limit).
constexpr int maxLinkHops = 40;

// The path a name finally leads to when its last component is a link
// (followed even when it dangles, so a link keeps pointing at the file).
std::string finalPath(const char* name) {
    std::string path = name;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        target[n] = '\0';
        path = target[0] == '/' ? std::string(target) : folderOf(path) + "/" + target;
    }
    return path;
}

std::atomic<bool> stdoutUnused{false};

// The standard stream (STDOUT_FILENO or STDERR_FILENO) that writes to this
// file, or -1.
int standardStreamTo(const struct stat& info) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (fd == STDOUT_FILENO && stdoutUnused.load()) continue;
        struct stat stream;
        if (fstat(fd, &stream) == 0 && sameFile(stream, info)) return fd;
    }
    return -1;
}

// Reserves room for `size` bytes without changing the file's size.
int reserveSpace(int fd, off_t size) {
#ifdef __EMSCRIPTEN__
    // The page's memory file system has no folder it cannot write to.
    static_cast<void>(fd);
    static_cast<void>(size);
    errno = EOPNOTSUPP;
    return -1;
#else
    return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
#endif
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string writeError(int error, const char* consequence) {
    return std::string("write error: ") + std::strerror(error) + "; " + consequence;
}

}  // namespace

std::string systemFileSystemOf(const char* path) {
#ifdef __EMSCRIPTEN__
    static_cast<void>(path);
    return "";
#else
    struct statfs info;
    if (statfs(path, &info) != 0 && statfs(folderOf(path).c_str(), &info) != 0) return "";
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x9fa0:  // PROC_SUPER_MAGIC
        return "/proc";
    case 0x62656572:  // SYSFS_MAGIC
        return "/sys";
    case 0x27e0eb:    // CGROUP_SUPER_MAGIC
    case 0x63677270:  // CGROUP2_SUPER_MAGIC
        return "a control group file system";
    case 0x64626720:  // DEBUGFS_MAGIC
    case 0x74726163:  // TRACEFS_MAGIC
        return "the kernel's debugging file system";
    case 0x73636673:  // SECURITYFS_MAGIC
        return "the kernel's security file system";
    default:
        return "";
    }
#endif
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

SafeFileWriter::SafeFileWriter(const char* fileName) {
    result_.opened = true;  // until found otherwise
    open(fileName);
}

void SafeFileWriter::open(const char* fileName) {
    struct stat info;
    if (stat(fileName, &info) != 0) {
        if (errno == ELOOP) return fail(false, "its symbolic links loop or chain too deep");
        return openReplacement(finalPath(fileName), nullptr);
    }
    if (!S_ISREG(info.st_mode)) {
        fd_ = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0) return fail(false, std::string("cannot open: ") + std::strerror(errno));
        mode_ = Mode::direct;
        return;
    }
    // As with a shell's ">", a file the user could not open for writing is
    // not replaced (root may).
    if (faccessat(AT_FDCWD, fileName, W_OK, AT_EACCESS) != 0) {
        return fail(false, std::string("not replaced: ") + std::strerror(errno) +
                               (errno == EACCES ? " (the file is not writable for you)" : ""));
    }
    // Replacing the file our own output goes to would cut that output off:
    // write after what it holds so far.
    if (const int stream = standardStreamTo(info); stream >= 0) {
        std::fflush(nullptr);
        fd_ = stream;
        mode_ = Mode::stream;
        return;
    }
    char* resolved = realpath(fileName, nullptr);
    const std::string target = resolved != nullptr ? resolved : fileName;
    std::free(resolved);
    if (access(folderOf(target).c_str(), W_OK) != 0) {
        target_ = target;
        mode_ = Mode::inPlace;
        return;
    }
    openReplacement(target, &info);
}

void SafeFileWriter::openReplacement(const std::string& target, const struct stat* existing) {
    const std::string folder = folderOf(target);
    const std::string pattern = folder + "/." + std::string(baseName(target)) + ".glimmer-XXXXXX";
    if (pattern.size() >= sizeof pendingTemporary) return fail(false, "the path is too long");
    std::memcpy(pendingTemporary, pattern.c_str(), pattern.size() + 1);
    fd_ = mkstemp(pendingTemporary);
    if (fd_ < 0) return fail(false, "cannot create a file in " + printable(folder) + ": " + std::strerror(errno));
    temporaryPending = true;
    mode_ = Mode::temporary;
    target_ = target;
    // The new file is the old one's: its owner and group (which only root
    // can give away; for others they are the same anyway) and its mode.
    if (existing != nullptr && (existing->st_uid != geteuid() || existing->st_gid != getegid())) {
        [[maybe_unused]] const int kept = fchown(fd_, existing->st_uid, existing->st_gid);
    }
    fchmod(fd_, existing != nullptr ? (existing->st_mode & 07777) : newFileMode());
}

SafeFileWriter::~SafeFileWriter() {
    if (mode_ == Mode::none) return;
    // Unfinished: nothing replaces the earlier file.
    fail(true, "abandoned");
    finish();
}

void SafeFileWriter::fail(bool opened, const std::string& why) {
    if (!good()) return;
    result_.opened = opened;
    result_.why = why;
}

bool SafeFileWriter::write(const void* data, size_t size) {
    if (!good()) return false;
    switch (mode_) {
    case Mode::none:
        return false;
    case Mode::inPlace:
        inPlace_.append(static_cast<const char*>(data), size);
        return true;
    case Mode::temporary:
        if (!writeAll(fd_, data, size)) fail(true, writeError(errno, "any earlier file is left as it was"));
        break;
    case Mode::direct:
    case Mode::stream:
        if (!writeAll(fd_, data, size)) fail(true, writeError(errno, "the file may be incomplete"));
        break;
    }
    return good();
}

// A file in a folder we may not write to, written over its old bytes. Space
// for the new contents is reserved first without growing the file, so a full
// disk cannot leave it half overwritten (where space cannot be reserved, the
// old contents are kept instead); caught signals wait until the file is
// whole (see deferSignalDuringWrite); the file is cut to the new size at the
// end. Safe against a full disk and caught signals; not against SIGKILL or
// I/O errors.
void standardOutputUnused() { stdoutUnused = true; }

FileWriteResult SafeFileWriter::finishInPlace() {
    const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fail(false, std::string("cannot open: ") + std::strerror(errno));
        return result_;
    }
    if (reserveSpace(fd, static_cast<off_t>(inPlace_.size())) != 0) {
        const int error = errno;
        close(fd);
        fail(false, std::string("cannot reserve space for the new contents (") + std::strerror(error) +
                        "), and its folder may not be written to; the earlier file is kept");
        return result_;
    }
    inPlaceWriting = true;
    size_t done = 0;
    int error = 0;
    while (done < inPlace_.size()) {
        const ssize_t n = pwrite(fd, inPlace_.data() + done, inPlace_.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error == 0 && ftruncate(fd, static_cast<off_t>(inPlace_.size())) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    inPlaceWriting = false;
    if (const int signal = deferredSignal.load()) _exit(128 + signal);
    if (error != 0) fail(true, writeError(error, "the file may be incomplete"));
    return result_;
}

FileWriteResult SafeFileWriter::finish() {
    const Mode mode = mode_;
    mode_ = Mode::none;
    switch (mode) {
    case Mode::none:
        break;
    case Mode::inPlace:
        if (good()) finishInPlace();
        inPlace_.clear();
        break;
    case Mode::stream:
        break;
    case Mode::direct:
        if (close(fd_) != 0) fail(true, writeError(errno, "the file may be incomplete"));
        break;
    case Mode::temporary:
        if (close(fd_) != 0) fail(true, writeError(errno, "any earlier file is left as it was"));
        if (good() && rename(pendingTemporary, target_.c_str()) != 0) {
            fail(true, writeError(errno, "any earlier file is left as it was"));
        }
        if (!good()) unlink(pendingTemporary);
        temporaryPending = false;
        break;
    }
    result_.written = good();
    return result_;
}

std::string writeProblem(const char* fileName) {
    struct stat info;
    if (stat(fileName, &info) == 0 && !S_ISREG(info.st_mode)) return "";
    SafeFileWriter probe(fileName);
    return probe.good() ? "" : probe.finish().why;
}

FileWriteResult writeFileSafely(const char* fileName, std::string_view bytes) {
    SafeFileWriter writer(fileName);
    writer.write(bytes);
    return writer.finish();
}

void removePendingTemporary() {
    if (temporaryPending) unlink(pendingTemporary);
}

bool deferSignalDuringWrite(int signal) {
    if (!inPlaceWriting) return false;
    deferredSignal = signal;
    return true;
}
