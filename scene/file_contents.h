#pragma once

#include <cstddef>
#include <vector>

enum class FileRead { ok, cannotOpen, notRegularFile, tooLarge };

// Reads a whole file into memory, refusing to read more than `limit` bytes
// (so an endless stream such as /dev/zero cannot exhaust memory). With
// `regularOnly`, anything but a regular file (a device, a directory, a pipe)
// is refused before it is opened, so opening it cannot block.
FileRead readFileContents(const char* name, size_t limit, bool regularOnly, std::vector<char>& out);
