#include "util/printable.h"

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void escape(std::string& shown, unsigned char c) {
    shown += "\\x";
    shown.push_back(hexDigits[c >> 4]);
    shown.push_back(hexDigits[c & 15]);
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at text[at] (overlong forms,
// surrogates and code points past U+10FFFF are not), or 0.
size_t sequenceLength(std::string_view text, size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (!isContinuation(static_cast<unsigned char>(text[at + k]))) return 0;
    }
    return length;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            if (isControl(c)) {
                escape(shown, c);
            } else {
                shown.push_back(static_cast<char>(c));
            }
            ++at;
            continue;
        }
        const size_t length = sequenceLength(text, at);
        // C1 controls, U+0080..U+009F (0xC2 0x80..0x9F), act on terminals
        // like the ASCII ones; bytes that are no UTF-8 may be taken as them.
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (length == 0 || c1) {
            const size_t bytes = length == 0 ? 1 : length;
            for (size_t k = 0; k < bytes; ++k) escape(shown, static_cast<unsigned char>(text[at + k]));
            at += bytes;
            continue;
        }
        shown.append(text.substr(at, length));
        at += length;
    }
    return shown;
}

std::string shortened(std::string_view text, size_t longest) {
    std::string shown = printable(text);
    if (shown.size() <= longest) return shown;
    // Cut at a character's start, never inside an escape or a sequence.
    size_t cut = longest;
    while (cut > 0 && (isContinuation(static_cast<unsigned char>(shown[cut])))) --cut;
    for (size_t back = 1; back <= 3 && back <= cut; ++back) {
        if (shown[cut - back] == '\\') {
            cut -= back;
            break;
        }
    }
    return shown.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}
