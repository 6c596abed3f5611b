#include "app/image_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scene/printable.h"

namespace {

// The temporary file of the write under way: its path is complete before
// the flag is raised, so a signal handler reading it never sees half a name.
char pendingTemporary[PATH_MAX];
std::atomic<bool> temporaryPending{false};

// An in-place write under way: a caught signal that arrives meanwhile is
// kept here and ends the process once the file is whole again.
std::atomic<bool> inPlaceWriting{false};
std::atomic<int> deferredSignal{0};

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chain of links longer than this is a loop (the kernel's own limit).
constexpr int maxLinkHops = 40;
// How much of a file is read to tell whether it is an image.
constexpr size_t imageHeadBytes = 4096;

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A PNM header up to its height: "P1".."P6", white space and comment lines
// ("#" to the end of the line), a decimal width, white space, a decimal
// height. The whole head must be seen for a yes.
bool beginsLikePNM(const unsigned char* head, size_t n) {
    if (n < 2 || head[0] != 'P' || head[1] < '1' || head[1] > '6') return false;
    size_t at = 2;
    for (int number = 0; number < 2; ++number) {
        const size_t before = at;
        for (;;) {
            if (at < n && isBlank(head[at])) {
                ++at;
            } else if (at < n && head[at] == '#') {
                while (at < n && head[at] != '\n') ++at;
            } else {
                break;
            }
        }
        if (at == before) return false;  // no separator
        const size_t digits = at;
        while (at < n && std::isdigit(head[at])) ++at;
        if (at == digits) return false;
    }
    return at < n ? isBlank(head[at]) : false;
}

bool beginsLikeAnImage(const unsigned char* head, size_t n) {
    const bool png = n >= sizeof pngSignature && std::memcmp(head, pngSignature, sizeof pngSignature) == 0;
    return png || beginsLikePNM(head, n);
}

// Whether a non-empty regular file begins like an image. A file we cannot
// read counts as not an image.
bool holdsAnImage(const char* name) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    unsigned char head[imageHeadBytes];
    size_t n = 0;
    for (ssize_t got; n < sizeof head && (got = read(fd, head + n, sizeof head - n)) > 0;)
        n += static_cast<size_t>(got);
    close(fd);
    return beginsLikeAnImage(head, n);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path a name finally leads to when its last component is a link
// (followed even when it dangles, so a link keeps pointing at the image).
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

// The standard stream (STDOUT_FILENO or STDERR_FILENO) that writes to this
// file, or -1.
int standardStreamTo(const struct stat& info) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream;
        if (fstat(fd, &stream) == 0 && sameFile(stream, info)) return fd;
    }
    return -1;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeError(const char* fileName, int error, const char* consequence) {
    std::fprintf(stderr, "%s: write error: %s; %s\n", printable(fileName).c_str(), std::strerror(error), consequence);
    return false;
}

// Opens and writes the file itself: devices and pipes.
bool writeDirectly(const char* fileName, const std::string& bytes) {
    const int fd = open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return imageNotWritten(fileName, std::string("cannot open: ") + std::strerror(errno));
    const bool written = writeAll(fd, bytes);
    const int error = errno;
    if (close(fd) != 0 && written) return writeError(fileName, errno, "the file may be incomplete");
    return written ? true : writeError(fileName, error, "the file may be incomplete");
}

// Writes into our own standard output or error, after what they hold so far.
bool writeToStream(const char* fileName, int fd, const std::string& bytes) {
    std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
    return writeAll(fd, bytes) ? true : writeError(fileName, errno, "the file may be incomplete");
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

// A file in a folder we may not write to, written over its old bytes. Space
// for the new image is reserved first without growing the file, so a full
// disk cannot leave it half overwritten (where space cannot be reserved, the
// old image is kept instead); caught signals wait until the file is whole
// (see deferSignalDuringWrite); the file is cut to the new size at the end.
// Safe against a full disk and caught signals; not against SIGKILL or I/O
// errors.
bool writeInPlace(const char* fileName, const std::string& target, const std::string& bytes) {
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return imageNotWritten(fileName, std::string("cannot open: ") + std::strerror(errno));
    if (reserveSpace(fd, static_cast<off_t>(bytes.size())) != 0) {
        const int error = errno;
        close(fd);
        return imageNotWritten(fileName, std::string("cannot reserve space for the new image (") +
                                             std::strerror(error) +
                                             "), and its folder may not be written to; the earlier image is kept");
    }
    inPlaceWriting = true;
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error == 0 && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    inPlaceWriting = false;
    if (const int signal = deferredSignal.load()) _exit(128 + signal);
    return error == 0 ? true : writeError(fileName, error, "the file may be incomplete");
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool writeThroughTemporary(const char* fileName, const std::string& target, const std::string& bytes,
                           const struct stat* existing) {
    const std::string folder = folderOf(target);
    const std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    const std::string pattern = folder + "/." + base + ".glimmer-XXXXXX";
    if (pattern.size() >= sizeof pendingTemporary) return imageNotWritten(fileName, "the path is too long");
    std::memcpy(pendingTemporary, pattern.c_str(), pattern.size() + 1);
    const int fd = mkstemp(pendingTemporary);
    if (fd < 0) {
        return imageNotWritten(fileName, "cannot create a file in " + printable(folder) + ": " + std::strerror(errno));
    }
    temporaryPending = true;
    // The new file is the old one's: its owner and group (which only root
    // can give away; for others they are the same anyway) and its mode.
    if (existing != nullptr && (existing->st_uid != geteuid() || existing->st_gid != getegid())) {
        [[maybe_unused]] const int kept = fchown(fd, existing->st_uid, existing->st_gid);
    }
    fchmod(fd, existing != nullptr ? (existing->st_mode & 07777) : newFileMode());
    bool written = writeAll(fd, bytes);
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(pendingTemporary, target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) unlink(pendingTemporary);
    temporaryPending = false;
    return written ? true : writeError(fileName, error, "any earlier file is left as it was");
}

}  // namespace

bool imageNotWritten(const char* fileName, const std::string& why) {
    const std::string shown = printable(fileName);
    std::printf("error opening file %s\n", shown.c_str());
    std::fprintf(stderr, "%s: %s\n", shown.c_str(), why.c_str());
    return false;
}

std::string imageTargetRefusal(const char* sceneName, const char* imageName) {
    struct stat image;
    if (stat(imageName, &image) != 0) {
        // A loop of links, or a chain too long to follow: writing would
        // replace one of its links.
        if (errno == ELOOP) {
            return "image file refused: its symbolic links loop or chain more than " + std::to_string(maxLinkHops) +
                   " deep, so it is not written: " + printable(imageName);
        }
        return "";
    }
    struct stat scene;
    if (stat(sceneName, &scene) == 0 && sameFile(scene, image)) {
        return "image file refused: it is the scene file itself: " + printable(imageName);
    }
    if (S_ISREG(image.st_mode) && image.st_size > 0 && !holdsAnImage(imageName)) {
        return "image file refused: it exists and is not an image, so it is not overwritten: " + printable(imageName);
    }
    return "";
}

bool writeImageFile(const char* fileName, const std::string& bytes) {
    struct stat info;
    const bool exists = stat(fileName, &info) == 0;
    if (!exists) {
        if (errno == ELOOP) return imageNotWritten(fileName, "its symbolic links loop or chain too deep");
        return writeThroughTemporary(fileName, finalPath(fileName), bytes, nullptr);
    }
    if (!S_ISREG(info.st_mode)) return writeDirectly(fileName, bytes);
    // As with a shell's ">", a file the user could not open for writing is
    // not replaced (root may).
    if (faccessat(AT_FDCWD, fileName, W_OK, AT_EACCESS) != 0) {
        return imageNotWritten(fileName, std::string("not replaced: ") + std::strerror(errno) +
                                             (errno == EACCES ? " (the file is not writable for you)" : ""));
    }
    // Replacing the file our own output goes to would cut that output off.
    if (const int stream = standardStreamTo(info); stream >= 0) return writeToStream(fileName, stream, bytes);
    char* resolved = realpath(fileName, nullptr);
    const std::string target = resolved != nullptr ? resolved : fileName;
    std::free(resolved);
    if (access(folderOf(target).c_str(), W_OK) != 0) return writeInPlace(fileName, target, bytes);
    return writeThroughTemporary(fileName, target, bytes, &info);
}

void removeImageTemporary() {
    if (temporaryPending) unlink(pendingTemporary);
}

bool deferSignalDuringWrite(int signal) {
    if (!inPlaceWriting) return false;
    deferredSignal = signal;
    return true;
}

bool isImageStream(const char* fileName, int fd) {
    struct stat image, stream;
    return stat(fileName, &image) == 0 && S_ISREG(image.st_mode) && fstat(fd, &stream) == 0 && sameFile(image, stream);
}
