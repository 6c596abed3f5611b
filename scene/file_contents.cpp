/*
 * Reads a whole file into `out` in 64 KiB chunks, first refusing a non-regular file by stat when
 * `regularOnly` is set; on any failure `out` is left empty.
 */
#include "scene/file_contents.h"

#include <sys/stat.h>

#include <cstdio>

FileRead readFileContents(const char* name, size_t limit, bool regularOnly, std::vector<char>& out) {
    out.clear();
    if (regularOnly) {
        struct stat info;
        if (stat(name, &info) != 0) return FileRead::cannotOpen;
        if (!S_ISREG(info.st_mode)) return FileRead::notRegularFile;
    }
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return FileRead::cannotOpen;
    char chunk[65536];
    size_t n;
    FileRead result = FileRead::ok;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // A file of exactly `limit` bytes passes; with limit 100000, two full chunks reach 131072
        // and stop with tooLarge.
        if (out.size() + n > limit) {
            result = FileRead::tooLarge;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // A read error is reported as cannotOpen.
    if (result == FileRead::ok && std::ferror(f)) result = FileRead::cannotOpen;
    std::fclose(f);
    if (result != FileRead::ok) out.clear();
    return result;
}
