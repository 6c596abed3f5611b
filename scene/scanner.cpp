#include "scene/scanner.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

bool isScanSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

namespace {

int lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHexDigit(int c) { return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

// A plain decimal number ([sign] digits [. digits] [e [sign] digits], all of
// `text`) converted by std::from_chars, which is several times faster than
// strtod and gives the same double: both round the exact decimal value to
// nearest, ties to even (the C library in its default rounding mode, which
// the program never changes). Anything else (hexadecimal, inf, nan, a value
// out of range, text left over) is left to strtod.
bool fastDecimal(const char* text, size_t length, double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const char* first = text;
    const char* last = text + length;
    if (first < last && *first == '+') ++first;  // from_chars takes no plus sign
    if (last - first >= 2 && first[0] == '0' && lower(first[1]) == 'x') return false;
    if (first < last && *first == '+') return false;  // "++1"
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (error != std::errc() || end != last) return false;
    value = parsed;
    return true;
#else
    static_cast<void>(text);
    static_cast<void>(length);
    static_cast<void>(value);
    return false;
#endif
}

}  // namespace

void Scanner::skipSpace() {
    while (!atEnd() && isScanSpace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

// The number reader consumes what the C library's reader consumes: it
// gathers characters while they can still continue a number (sign, "nan",
// "inf"/"infinity", hexadecimal "0x...p...", digits, one point, an exponent
// with its sign), looking one character ahead at most, and then converts the
// longest valid prefix of what it gathered. Gathered characters beyond that
// prefix (the "e" of "1e", say) stay consumed. Nothing convertible is a
// failure.
bool Scanner::readNumber(double& value) {
    skipSpace();
    if (atEnd()) return false;
    char small[64];
    std::string large;
    size_t length = 0;
    auto add = [&](int c) {
        if (length + 1 < sizeof small) {
            small[length] = static_cast<char>(c);
        } else {
            if (large.empty()) large.assign(small, length);
            large.push_back(static_cast<char>(c));
        }
        ++length;
    };
    auto next = [&]() -> int {
        ++pos_;
        return peek();
    };

    int c = peek();
    bool gotSign = false;
    if (c == '-' || c == '+') {
        gotSign = true;
        add(c);
        c = next();
        if (c < 0) return false;
    }
    // Reading a letter of "nan" or "infinity" consumes it even when it is
    // the wrong letter; only the end of the text consumes nothing.
    auto expect = [&](char letter) {
        c = next();
        if (c < 0) return false;
        if (lower(c) != letter) {
            ++pos_;
            return false;
        }
        add(c);
        return true;
    };
    bool special = false;
    if (lower(c) == 'n') {
        add(c);
        if (!expect('a') || !expect('n')) return false;
        ++pos_;
        special = true;
    } else if (lower(c) == 'i') {
        add(c);
        if (!expect('n') || !expect('f')) return false;
        c = next();
        if (c >= 0 && lower(c) == 'i') {
            add(c);
            for (const char* rest = "nity"; *rest != '\0'; ++rest) {
                if (!expect(*rest)) return false;
            }
            ++pos_;
        }
        special = true;
    }
    if (!special) {
        int exponentChar = 'e';
        bool hex = false;
        bool gotDigit = false;
        bool gotDot = false;
        bool gotExponent = false;
        int previous = 0;
        if (c == '0') {
            add(c);
            previous = c;
            c = next();
            if (c >= 0 && lower(c) == 'x') {
                add(c);
                previous = c;
                hex = true;
                exponentChar = 'p';
                c = next();
            } else {
                gotDigit = true;
            }
        }
        while (c >= 0) {
            if (isDigit(c)) {
                add(c);
                gotDigit = true;
            } else if (!gotExponent && hex && isHexDigit(c)) {
                add(c);
                gotDigit = true;
            } else if (gotExponent && previous == exponentChar && (c == '-' || c == '+')) {
                add(c);
            } else if (gotDigit && !gotExponent && lower(c) == exponentChar) {
                c = exponentChar;
                add(c);
                gotExponent = gotDot = true;
            } else if (!gotDot && c == '.') {
                add(c);
                gotDot = true;
            } else {
                break;
            }
            previous = c;
            c = next();
        }
        const size_t prefix = static_cast<size_t>(gotSign) + (hex ? 2 : 0);
        if (length == static_cast<size_t>(gotSign) || (hex && length == prefix)) return false;
    }
    const char* start = large.empty() ? small : large.c_str();
    if (large.empty()) small[length] = '\0';
    if (!special && fastDecimal(start, length, value)) return true;
    char* end = nullptr;
    const double parsed = std::strtod(start, &end);
    if (end == start) return false;
    value = parsed;
    return true;
}

Scanner::Match Scanner::scan(const char* pattern, double* const* out) {
    Match match;
    const char* p = pattern;
    while (*p != '\0') {
        if (*p == ' ') {
            skipSpace();
            ++p;
        } else if (p[0] == '%' && p[1] == 'l' && p[2] == 'f') {
            double value = 0.0;
            if (!readNumber(value)) {
                match.failedAt = p;
                return match;
            }
            *out[match.stored] = value;
            ++match.stored;
            p += 3;
        } else {
            if (atEnd() || text_[pos_] != *p) {
                match.failedAt = p;
                return match;
            }
            ++pos_;
            ++p;
        }
    }
    match.complete = true;
    return match;
}

bool Scanner::readWord(std::string& word) {
    skipSpace();
    if (atEnd()) return false;
    const size_t start = pos_;
    wordStart_ = start;
    while (!atEnd() && !isScanSpace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    const char* begin = text_ + start;
    const void* nul = std::memchr(begin, '\0', pos_ - start);
    word.assign(begin, nul ? static_cast<const char*>(nul) : text_ + pos_);
    return true;
}

void Scanner::skipLine(size_t capacity) {
    size_t taken = 0;
    while (taken + 1 < capacity && !atEnd()) {
        const char c = text_[pos_++];
        ++taken;
        if (c == '\n') break;
    }
}
