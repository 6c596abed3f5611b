#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class FileRead { ok, cannotOpen, tooLarge };

// Opens `name` for reading only when it is a regular file, and never waits:
// a pipe with no writer would otherwise block the open. Returns the
// descriptor (close-on-exec), or -1 with the reason in `problem` ("No such
// file or directory", "a pipe, not a regular file", ...). `size`, when
// given, receives the file's size.
int openRegularFile(const char* name, std::string& problem, size_t* size = nullptr);

// Reads a whole file into memory, refusing to read more than `limit` bytes
// (so an endless stream such as /dev/zero cannot exhaust memory).
FileRead readFileContents(const char* name, size_t limit, std::vector<char>& out);
// The same from an open descriptor, read to its end.
FileRead readDescriptorContents(int fd, size_t limit, std::vector<char>& out);

// A regular file mapped read-only into memory for as long as the object
// lives. Opening never waits: the file is opened without blocking and
// anything but a regular file (a pipe, a device, a directory) is refused.
class MappedFile {
public:
    enum class Status { ok, cannotOpen, notRegularFile, empty, cannotMap };

    explicit MappedFile(const char* name);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    Status status() const { return status_; }
    // Why the file could not be mapped, in words ("No such file or
    // directory", "a pipe, not a regular file", ...); empty when it was.
    const std::string& problem() const { return problem_; }
    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    Status status_ = Status::cannotOpen;
    std::string problem_;
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};
