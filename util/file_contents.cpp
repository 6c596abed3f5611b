#include "util/file_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/huge_pages.h"

FileRead readDescriptorContents(int fd, size_t limit, std::vector<char>& out) {
    out.clear();
    // A regular file's size is known: one over the limit is refused before
    // a byte is read; else room for all of it at once, in huge pages where
    // the system gives them, instead of growing (and copying) the buffer
    // over and over.
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        if (static_cast<size_t>(info.st_size) > limit) return FileRead::tooLarge;
        out.reserve(static_cast<size_t>(info.st_size));
        preferHugePages(out.data(), out.capacity());
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.clear();
            return FileRead::readError;
        }
        if (n == 0) return FileRead::ok;
        if (out.size() + static_cast<size_t>(n) > limit) {
            out.clear();
            return FileRead::tooLarge;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
}

FileRead readFileContents(const char* name, size_t limit, std::vector<char>& out) {
    out.clear();
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return FileRead::cannotOpen;
    const FileRead read = readDescriptorContents(fd, limit, out);
    const int error = errno;
    close(fd);
    errno = error;  // the caller reports why
    return read;
}

namespace {

const char* fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

}  // namespace

int openRegularFile(const char* name, std::string& problem, size_t* size) {
    // O_NONBLOCK: opening a pipe with no writer would otherwise wait for one.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A socket cannot be opened at all ("No such device or address"):
        // say what it is instead.
        const int error = errno;
        struct stat info;
        if (stat(name, &info) == 0 && !S_ISREG(info.st_mode)) {
            problem = std::string(fileKind(info.st_mode)) + ", not a regular file";
        } else {
            problem = std::strerror(error);
        }
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = std::string(fileKind(info.st_mode)) + ", not a regular file";
    } else {
        // Reads of a regular file never wait anyway; clear the flag so they
        // behave as ordinary reads.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (size != nullptr) *size = static_cast<size_t>(info.st_size);
        return fd;
    }
    close(fd);
    return -1;
}
