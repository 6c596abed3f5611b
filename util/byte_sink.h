#pragma once

#include <cstddef>
#include <string>

// Somewhere bytes go as they are made: a file being written, or memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False when the bytes could not be taken (the sink says why itself).
    virtual bool write(const void* data, size_t size) = 0;
};

// Bytes kept in memory.
class StringSink : public ByteSink {
public:
    bool write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
        return true;
    }
    std::string bytes;
};
