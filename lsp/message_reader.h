#pragma once

#include <cstddef>
#include <string>

// The Language Server Protocol's framing: header lines ending in "\r\n",
// among them "Content-Length: N", a blank line, then N bytes of content.
// Bytes are fed as they arrive; whole messages come out one at a time. A
// message longer than the limit is skipped without being kept; a header
// block without a usable length is dropped whole (nothing then says where
// its content ends, so reading goes on at the next header).
class MessageReader {
public:
    explicit MessageReader(size_t maxContent) : maxContent_(maxContent) {}

    void feed(const char* data, size_t size) { buffer_.append(data, size); }

    enum class Next {
        none,       // no whole message yet
        message,    // `content` holds one
        malformed,  // a header block or a message refused; `problem` says why
    };
    Next next(std::string& content, std::string& problem);

private:
    size_t maxContent_;
    std::string buffer_;
    size_t skipping_ = 0;  // bytes of a refused message still to drop
};

// The bytes that frame `content` as one message.
std::string framedMessage(const std::string& content);
