/*
 * Splits a byte stream into messages framed by a header block, a blank line and Content-Length
 * bytes of content; framedMessage builds that same framing. Fed bytes collect in buffer_, and each
 * next() call takes at most one message or refusal from its front. skipping_ carries a refused
 * message's unread content across calls.
 */
#include "lsp/message_reader.h"

#include <cctype>

namespace {

// The longest header block kept while its end has not come.
constexpr size_t maxHeaderBytes = 4096;

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

MessageReader::Next MessageReader::next(std::string& content, std::string& problem) {
    // Content of a refused message is dropped as it arrives: with 10 bytes to skip and 4 buffered,
    // 4 go and 6 remain, and nothing is read as a header until all are gone.
    if (skipping_ > 0) {
        const size_t dropped = std::min(skipping_, buffer_.size());
        buffer_.erase(0, dropped);
        skipping_ -= dropped;
        if (skipping_ > 0) return Next::none;
    }
    const size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (buffer_.size() > maxHeaderBytes) {
            buffer_.clear();
            problem = "a header block longer than " + std::to_string(maxHeaderBytes) + " bytes";
            return Next::malformed;
        }
        return Next::none;
    }
    // The header lines: only Content-Length matters (Content-Type is UTF-8
    // JSON by the protocol).
    long long length = -1;
    size_t start = 0;
    while (start < end) {
        size_t lineEnd = buffer_.find("\r\n", start);
        if (lineEnd == std::string::npos || lineEnd > end) lineEnd = end;
        const std::string line = buffer_.substr(start, lineEnd - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && equalsIgnoringCase(line.substr(0, colon), "Content-Length")) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            // At most 18 digits keep stoll within range. -2 marks a present but unusable value and
            // -1 an absent one; a later Content-Length line overrides an earlier one.
            bool digits = !value.empty() && value.size() <= 18;
            for (char c : value) digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
            length = digits ? std::stoll(value) : -2;
        }
        start = lineEnd + 2;
    }
    const size_t body = end + 4;
    if (length < 0) {
        buffer_.erase(0, body);
        problem = length == -1 ? "a message without a Content-Length header" : "a Content-Length that is not a number";
        return Next::malformed;
    }
    // The header goes now, and later calls drop the content without storing it.
    if (static_cast<unsigned long long>(length) > maxContent_) {
        buffer_.erase(0, body);
        skipping_ = static_cast<size_t>(length);
        problem = "a message of " + std::to_string(length) + " bytes, more than the " + std::to_string(maxContent_) +
                  " taken";
        return Next::malformed;
    }
    // Until the whole content has arrived, the buffer stays as it is, so the header is parsed
    // again on the next call.
    if (buffer_.size() - body < static_cast<size_t>(length)) return Next::none;
    content = buffer_.substr(body, static_cast<size_t>(length));
    buffer_.erase(0, body + static_cast<size_t>(length));
    return Next::message;
}

std::string framedMessage(const std::string& content) {
    return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
}
