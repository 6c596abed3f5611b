#include "kit/model_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <assimp/IOStream.hpp>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <vector>

#include "util/file_contents.h"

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
        if (wanted / size != count) return 0;
        size_t done = 0;
        auto* out = static_cast<char*>(buffer);
        while (done < wanted) {
            const ssize_t n = pread(fd_, out + done, wanted - done, static_cast<off_t>(position_ + done));
            if (n < 0 && errno == EINTR) continue;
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
            target = size_ - offset;
            break;
        default:
            return aiReturn_FAILURE;
        }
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

// The bytes one PLY property takes at least: binary, its exact size; ascii,
// one digit and one separator per number.
size_t plyScalarBytes(const std::string& type, bool ascii) {
    if (ascii) return 2;
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
    if (type == "double" || type == "float64") return 8;
    return 4;  // int, uint, float and their sized names
}

std::string plyHeaderProblem(std::FILE* f, size_t fileSize) {
    char line[1024];
    bool ascii = true;
    struct Element {
        std::string name;
        unsigned long long count = 0;
        size_t bytes = 0;  // at least, per element
    };
    std::vector<Element> elements;
    size_t headerBytes = 4;  // "ply\n", read by the caller
    bool ended = false;
    for (int lines = 0; lines < 10000 && std::fgets(line, sizeof line, f) != nullptr; ++lines) {
        headerBytes += std::string(line).size();
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "format") {
            std::string format;
            words >> format;
            ascii = format == "ascii";
        } else if (word == "element") {
            Element e;
            words >> e.name >> e.count;
            elements.push_back(e);
        } else if (word == "property" && !elements.empty()) {
            std::string type;
            words >> type;
            if (type == "list") {
                std::string countType;
                words >> countType;
                elements.back().bytes += plyScalarBytes(countType, ascii);  // an empty list at least
            } else {
                elements.back().bytes += plyScalarBytes(type, ascii);
            }
        } else if (word == "end_header") {
            ended = true;
            break;
        }
    }
    if (!ended) return "";  // not for us to judge: the library says what is wrong
    const double body = fileSize > headerBytes ? static_cast<double>(fileSize - headerBytes) : 0.0;
    double needed = 0;
    for (const Element& e : elements) {
        needed += static_cast<double>(e.count) * static_cast<double>(e.bytes > 0 ? e.bytes : 1);
        if (needed > body) {
            return "its header promises " + std::to_string(e.count) + " " + e.name + " elements, more than the " +
                   std::to_string(static_cast<unsigned long long>(body)) + " bytes after it can hold";
        }
    }
    return "";
}

}  // namespace

bool RegularFilesOnly::Exists(const char* file) const {
    struct stat info;
    return stat(file, &info) == 0 && S_ISREG(info.st_mode);
}

Assimp::IOStream* RegularFilesOnly::Open(const char* file, const char* mode) {
    for (const char* m = mode; *m != '\0'; ++m) {
        if (*m == 'w' || *m == 'a' || *m == '+') return nullptr;
    }
    std::string problem;
    size_t size = 0;
    const int fd = openRegularFile(file, problem, &size);
    if (fd < 0) return nullptr;
    return new FileStream(fd, size);
}

void RegularFilesOnly::Close(Assimp::IOStream* stream) { delete stream; }

std::string headerProblem(const std::string& file) {
    std::string problem;
    size_t size = 0;
    const int fd = openRegularFile(file.c_str(), problem, &size);
    if (fd < 0) return problem;
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        close(fd);
        return "";
    }
    char magic[4] = {};
    std::string found;
    if (std::fread(magic, 1, 4, f) == 4 && std::string(magic, 4) == "ply\n") found = plyHeaderProblem(f, size);
    std::fclose(f);
    return found;
}
