/*
 * Copies text unchanged except control bytes (below 0x20 and 0x7F), each shown as \x and two
 * lowercase hex digits: a newline 0x0A becomes \x0a.
 */
#include "scene/printable.h"

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string printable(std::string_view text) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!isControl(c)) {
            shown.push_back(ch);
            continue;
        }
        shown += "\\x";
        shown.push_back(hexDigits[c >> 4]);
        shown.push_back(hexDigits[c & 15]);
    }
    return shown;
}
