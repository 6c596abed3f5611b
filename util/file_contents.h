#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How reading a whole file went; errno tells why for cannotOpen and readError.
enum class FileRead { ok, cannotOpen, readError, tooLarge };

// Opens `name` for reading only when it is a regular file, and never waits:
// a pipe with no writer would otherwise block the open. Returns the
// descriptor (close-on-exec), or -1 with the reason in `problem` ("No such
// file or directory", "a pipe, not a regular file", ...). `size`, when
// given, receives the file's size.
int openRegularFile(const char* name, std::string& problem, size_t* size = nullptr);

// Reads a whole file into memory, refusing to read more than `limit` bytes
// (so an endless stream such as /dev/zero cannot exhaust memory); a regular
// file whose size is over the limit is refused before it is read.
FileRead readFileContents(const char* name, size_t limit, std::vector<char>& out);
// The same from an open descriptor, read to its end.
FileRead readDescriptorContents(int fd, size_t limit, std::vector<char>& out);
