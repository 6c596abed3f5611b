#pragma once

#include <cstddef>

// Writes all `size` bytes to `fd`, going on after partial writes and
// interruptions. False when a write fails (errno says why; EIO when the
// system wrote nothing without an error).
bool writeAll(int fd, const void* data, size_t size);
