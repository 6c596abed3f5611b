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
    if (readPlainDecimal(value)) return true;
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
    char* end = nullptr;
    const double parsed = std::strtod(start, &end);
    if (end == start) return false;
    value = parsed;
    return true;
}

// The numbers scenes are made of are plain decimals, [sign] digits [.
// digits] [e [sign] digits]. Where the text holds one, followed by a
// character that cannot continue it, the library's reader consumes exactly
// that number, and std::from_chars gives exactly its double, several times
// faster than gathering it and calling strtod: both round the exact decimal
// value to nearest, ties to even (the C library in its default rounding
// mode, which the program never changes). Anything else (hexadecimal, inf,
// nan, an exponent without digits, a value out of range) is left to the
// general reader above.
bool Scanner::readPlainDecimal(double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const char* const begin = text_ + pos_;
    const char* const end = text_ + size_;
    const char* q = begin;
    if (*q == '-' || *q == '+') ++q;
    const char* const mantissa = q;
    while (q < end && isDigit(*q)) ++q;
    bool digits = q > mantissa;
    if (q - mantissa == 1 && *mantissa == '0' && q < end && lower(*q) == 'x') return false;  // hexadecimal
    if (q < end && *q == '.') {
        const char* const fraction = ++q;
        while (q < end && isDigit(*q)) ++q;
        digits = digits || q > fraction;
    }
    if (!digits) return false;
    if (q < end && lower(*q) == 'e') {
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-')) ++e;
        const char* const exponent = e;
        while (e < end && isDigit(*e)) ++e;
        if (e == exponent) return false;  // "1e", "1e+": the general reader knows what they consume
        q = e;
    }
    const char* const first = *begin == '+' ? begin + 1 : begin;  // from_chars takes no plus sign
    double parsed = 0.0;
    const auto [stop, error] = std::from_chars(first, q, parsed, std::chars_format::general);
    if (error != std::errc() || stop != q) return false;
    value = parsed;
    pos_ = static_cast<size_t>(q - text_);
    return true;
#else
    static_cast<void>(value);
    return false;
#endif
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
