#include "scene/scanner.h"

#include <cctype>
#include <charconv>
#include <cstdint>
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

namespace {

// Powers of ten that a double holds exactly: 10^22 < 2^53 · 2^22 is the
// largest, since 10^k = 2^k · 5^k and 5^22 < 2^53 < 5^23.
constexpr int maxExactPowerOfTen = 22;
constexpr double exactPowersOfTen[maxExactPowerOfTen + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Integers up to 2^53 are exact doubles.
constexpr uint64_t maxExactInteger = uint64_t{1} << 53;

}  // namespace

// The numbers scenes are made of are plain decimals, [sign] digits [.
// digits] [e [sign] digits]. Where the text holds one, followed by a
// character that cannot continue it, the library's reader consumes exactly
// that number, and we convert it ourselves: the C library rounds the exact
// decimal value to the nearest double, ties to even (in its default rounding
// mode, which the program never changes), and so does each of these:
// - digits m · 10^e with m ≤ 2^53 and |e| ≤ 22: m and 10^|e| are exact
//   doubles, so the one multiplication or division, which IEEE arithmetic
//   rounds correctly, gives the nearest double to the exact value (the
//   common case: scene numbers have a few digits);
// - otherwise std::from_chars, which rounds the same way.
// Anything else (hexadecimal, inf, nan, an exponent without digits, a value
// out of range) is left to the general reader above.
bool Scanner::readPlainDecimal(double& value) {
    const char* const begin = text_ + pos_;
    const char* const end = text_ + size_;
    const char* q = begin;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    // The significant digits gathered while they fit in m (leading zeros
    // are not significant), and the power of ten their last one stands for.
    uint64_t m = 0;
    bool exact = true;
    long scale = 0;
    auto gather = [&](char digit) {
        if (m == 0 && digit == '0') return;
        if (m > (maxExactInteger - 9) / 10) {
            exact = false;
            return;
        }
        m = 10 * m + static_cast<uint64_t>(digit - '0');
    };
    const char* const mantissa = q;
    while (q < end && isDigit(*q)) gather(*q++);
    bool digits = q > mantissa;
    if (q - mantissa == 1 && *mantissa == '0' && q < end && lower(*q) == 'x') return false;  // hexadecimal
    if (q < end && *q == '.') {
        const char* const fraction = ++q;
        while (q < end && isDigit(*q)) {
            gather(*q++);
            --scale;
        }
        digits = digits || q > fraction;
    }
    if (!digits) return false;
    if (q < end && lower(*q) == 'e') {
        const char* e = q + 1;
        const bool negativeExponent = e < end && *e == '-';
        if (e < end && (*e == '+' || *e == '-')) ++e;
        const char* const exponent = e;
        long written = 0;
        for (; e < end && isDigit(*e); ++e) written = written < 100000 ? 10 * written + (*e - '0') : written;
        if (e == exponent) return false;  // "1e", "1e+": the general reader knows what they consume
        scale += negativeExponent ? -written : written;
        q = e;
    }
    if (exact && m == 0) {
        value = negative ? -0.0 : 0.0;
    } else if (exact && scale >= -maxExactPowerOfTen && scale <= maxExactPowerOfTen) {
        const double magnitude = scale >= 0 ? static_cast<double>(m) * exactPowersOfTen[scale]
                                            : static_cast<double>(m) / exactPowersOfTen[-scale];
        value = negative ? -magnitude : magnitude;
    } else {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        const char* const first = *begin == '+' ? begin + 1 : begin;  // from_chars takes no plus sign
        double parsed = 0.0;
        const auto [stop, error] = std::from_chars(first, q, parsed, std::chars_format::general);
        if (error != std::errc() || stop != q) return false;
        value = parsed;
#else
        return false;
#endif
    }
    pos_ = static_cast<size_t>(q - text_);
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
