#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "util/byte_sink.h"

// Writing a file without ever losing what it held before.
//
// A regular file is written as a temporary file in the folder of its final
// path (a link's target, not the link) and renamed into place, keeping an
// existing file's owner, group and permission bits, so a failed or
// interrupted write leaves any earlier file as it was (other hard links to it
// keep the earlier contents). Where that folder is not writable but the file
// is, the file is written in place, with its space reserved first (its new
// contents are gathered in memory until then). An
// existing file the user could not open for writing is not replaced. Devices
// and pipes, and a file our own standard output or error is sent to, are
// written directly.

// How a write went.
struct FileWriteResult {
    bool written = false;
    // Whether the file could be opened, created or replaced at all; when not,
    // nothing was changed.
    bool opened = false;
    // What went wrong, in words, for a "NAME: why" line.
    std::string why;
};

// Our own output no longer goes to standard output (glimmer moves its
// console lines to standard error when the image is that file): from now on
// the file standard output is sent to is replaced like any other.
void standardOutputUnused();

// Why `fileName` could not be written now, or "" when it could: the writer
// opens it as it would to write it (for a regular file, a temporary file in
// its folder, removed at once) and leaves everything as it was. Devices and
// pipes are not opened (a pipe's reader would see its end).
std::string writeProblem(const char* fileName);

// Writes a file's new contents piece by piece: open, write, finish. A
// writer that is destroyed unfinished removes its temporary file.
class SafeFileWriter : public ByteSink {
public:
    // Opens `fileName` (as given: a link is followed to its target) for
    // replacing.
    explicit SafeFileWriter(const char* fileName);
    ~SafeFileWriter() override;
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // False once the opening or any write failed; later writes are ignored.
    bool good() const { return result_.why.empty(); }
    bool write(const void* data, size_t size) override;
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

    // Puts the new contents in place (closes, renames) and says how it went.
    FileWriteResult finish();

private:
    enum class Mode { none, temporary, inPlace, direct, stream };
    void open(const char* fileName);
    void fail(bool opened, const std::string& why);
    void openReplacement(const std::string& target, const struct stat* existing);
    FileWriteResult finishInPlace();

    Mode mode_ = Mode::none;
    int fd_ = -1;
    std::string target_;   // the path renamed into, or written in place
    std::string inPlace_;  // an in-place write's contents, written at the end
    FileWriteResult result_;
};

// The whole of `bytes` as the file `fileName`, through a SafeFileWriter.
FileWriteResult writeFileSafely(const char* fileName, std::string_view bytes);

// Removes the temporary file of a write under way, if there is one. Safe to
// call from a signal handler and from another thread.
void removePendingTemporary();

// For a signal handler: when an in-place write is under way, keeps the
// signal (the writer ends the process with 128 + it once the file is whole)
// and returns true.
bool deferSignalDuringWrite(int signal);

// The name of the system's own file system that `path` (or, when it does
// not exist, its folder) lies in: "/proc", "/sys", "a control group file
// system", ...; "" for an ordinary one. Its files are the kernel's windows,
// never a place to write a picture or a scene into.
std::string systemFileSystemOf(const char* path);

// Whether two stat results are one file.
bool sameFile(const struct stat& a, const struct stat& b);
