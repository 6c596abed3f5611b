/*
 * Gives the import library a file system that only reads. RegularFilesOnly resolves each name the
 * library asks for to its real path and checks it against the model's folder, or allows any path
 * when built with anywhere. It records each refusal once and opens allowed regular files as
 * FileStream objects. A FileStream owns its descriptor, which is closed when the library hands the
 * stream back to Close. It reads with pread at its own position, so seeking only changes that
 * number.
 */
#include "kit/model_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <assimp/IOStream.hpp>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "util/file_contents.h"
#include "util/paths.h"

namespace {

// A regular file read through its descriptor.
class FileStream : public Assimp::IOStream {
public:
    FileStream(int fd, size_t size) : fd_(fd), size_(size) {}
    ~FileStream() override { close(fd_); }

    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        // Whole items only, as fread counts them.
        const size_t wanted = size * count;
        // Rejects a size times count that wraps around size_t, rather than reading a truncated
        // amount.
        if (wanted / size != count) return 0;
        size_t done = 0;
        auto* out = static_cast<char*>(buffer);
        while (done < wanted) {
            // pread takes an explicit offset, so the descriptor's own file position is never used
            // or moved.
            const ssize_t n = pread(fd_, out + done, wanted - done, static_cast<off_t>(position_ + done));
            if (n < 0 && errno == EINTR) continue;
            // A return of 0 means end of file. The loop then stops and only the whole items read
            // so far are counted.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        position_ += done;
        return done / size;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        size_t target = 0;
        switch (origin) {
        case aiOrigin_SET:
            target = offset;
            break;
        case aiOrigin_CUR:
            target = position_ + offset;
            break;
        case aiOrigin_END:
            // An offset past the size wraps around to a huge target, which the check below
            // rejects. For example, size 4 and offset 10 fails.
            target = size_ - offset;
            break;
        default:
            return aiReturn_FAILURE;
        }
        // A target equal to the size is allowed: the end of file, where Read returns 0.
        if (target > size_) return aiReturn_FAILURE;
        position_ = target;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return position_; }
    size_t FileSize() const override { return size_; }
    void Flush() override {}

private:
    int fd_;
    size_t size_;
    size_t position_ = 0;
};

// Returns "" when the path cannot be resolved: a missing file or a dangling link.
std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace

RegularFilesOnly::RegularFilesOnly(const std::string& modelFile, bool anywhere) {
    if (!anywhere) {
        const std::string model = realPath(modelFile);
        // Without the model's real path nothing is allowed: the import fails
        // on the model itself, as it would anyway.
        folder_ = model.empty() ? std::string("/nonexistent/") : folderOf(model);
        // The trailing slash keeps the prefix test in allowed to whole folder names. With
        // "/models/car/", a file at "/models/carpet/x" does not match. A folder of "/" already
        // ends in one.
        if (folder_ != "/") folder_ += "/";
    }
}

bool RegularFilesOnly::allowed(const char* file, std::string& target) const {
    target = realPath(file);
    std::string note;
    if (target.empty()) {
        // Nothing there (or a link to nothing): nothing to read.
        target = file;
        note = std::string("missing\t") + file;
    } else if (folder_.empty() || target.compare(0, folder_.size(), folder_) == 0) {
        return true;
    } else {
        note = std::string("outside\t") + file + "\t" + target;
    }
    // Each note is kept once, so a file asked for many times appears once in refused(), at its
    // first request.
    for (const std::string& r : refused_) {
        if (r == note) return false;
    }
    refused_.push_back(note);
    return false;
}

bool RegularFilesOnly::Exists(const char* file) const {
    struct stat info;
    std::string target;
    // The stat is on the resolved path, so a link counts as existing only when it leads to a
    // regular file.
    return allowed(file, target) && stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Assimp::IOStream* RegularFilesOnly::Open(const char* file, const char* mode) {
    // Any mode that writes or appends is refused before the path is even checked.
    for (const char* m = mode; *m != '\0'; ++m) {
        if (*m == 'w' || *m == 'a' || *m == '+') return nullptr;
    }
    // The file checked is the file opened: its real path.
    std::string target;
    if (!allowed(file, target)) return nullptr;
    std::string problem;
    size_t size = 0;
    const int fd = openRegularFile(target.c_str(), problem, &size);
    if (fd < 0) return nullptr;
    return new FileStream(fd, size);
}

void RegularFilesOnly::Close(Assimp::IOStream* stream) { delete stream; }
