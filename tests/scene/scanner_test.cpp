// The scanner must accept and reject exactly what the C library's fscanf
// does with the same patterns. These tests run both on the same text and
// compare what each converted and where each stopped.
#include "scene/scanner.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int stored = 0;
    double values[4] = {0, 0, 0, 0};
    long position = 0;
};

Outcome withLibrary(const char* pattern, const std::string& text) {
    Outcome o;
    for (double& v : o.values) v = -12345.0;
    if (text.empty()) return o;
    std::string buffer = text;
    std::FILE* f = fmemopen(buffer.data(), buffer.size(), "r");
    const int n = std::fscanf(f, pattern, &o.values[0], &o.values[1], &o.values[2], &o.values[3]);
    o.stored = n < 0 ? 0 : n;
    o.position = std::ftell(f);
    std::fclose(f);
    return o;
}

Outcome withScanner(const char* pattern, const std::string& text) {
    Outcome o;
    for (double& v : o.values) v = -12345.0;
    Scanner s(text.data(), text.size());
    double* out[4] = {&o.values[0], &o.values[1], &o.values[2], &o.values[3]};
    o.stored = s.scan(pattern, out).stored;
    o.position = static_cast<long>(s.position());
    return o;
}

bool sameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void expectSame(const char* pattern, const std::string& text) {
    const Outcome lib = withLibrary(pattern, text);
    const Outcome own = withScanner(pattern, text);
    SCOPED_TRACE("pattern \"" + std::string(pattern) + "\" on \"" + text + "\"");
    ASSERT_EQ(own.stored, lib.stored);
    ASSERT_EQ(own.position, lib.position);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(sameDouble(own.values[i], lib.values[i])) << own.values[i] << " vs " << lib.values[i];
}

const char* const patterns[] = {
    "<%lf, %lf, %lf>, ",
    "<%lf, %lf, %lf> ",
    "<%lf, %lf, %lf>",
    "%lf %lf %lf",
    "%lf, %lf",
    " <%lf %lf>",
    "<%lf %lf %lf %lf> ",
    "%lf",
    " { ",
    "<%lf, %lf>, ",
    "<%lf %lf> ",
};

TEST(Scanner, MatchesTheLibraryOnTheFormatsQuirks) {
    const char* const texts[] = {
        "<0, 0, -5>, 1 }",
        "<0,0,-5>, 1",
        "< 0 , 0, 0>, ",
        "1 , 2 }",
        "1, 2 }",
        "1e5x",
        "1e",
        "1e+",
        "1e-3,",
        "-",
        "-x",
        "+.5",
        ".",
        ".e5",
        "5.",
        "0x1p3 ",
        "0x",
        "0x1g",
        "0X1P-2",
        "nan",
        "nanx",
        "na",
        "nx",
        "inf",
        "infinity",
        "infin",
        "INF,",
        "-infinityx",
        "  \n 3.25\n",
        "{ 1 2 3 }",
        " {\n <",
        "{<",
        "<1 2 3>\n<4",
        "<1 2 3 4> 0.5\n <1.5 1>",
        "0.5\nsphere",
        "00012",
        "1.2.3",
        "1e5e5",
        "0e",
        "0.e1",
        "<1, 2>, <3",
        "<1 2>",
        "",
        "   ",
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
    };
    for (const char* pattern : patterns) {
        for (const char* text : texts) expectSame(pattern, text);
    }
}

TEST(Scanner, MatchesTheLibraryOnRandomText) {
    const char alphabet[] = "0123456789.eE+-xXpPnNaAiIfFtTy,<>{} \n\t";
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> length(0, 14);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int n = length(random);
        for (int i = 0; i < n; ++i) text.push_back(alphabet[pick(random)]);
        expectSame(patterns[round % (sizeof patterns / sizeof patterns[0])], text);
        if (HasFatalFailure()) return;
    }
}

// Decimal numbers of every shape the fast conversions take (short and long
// mantissas, the edges of the exact-double path, halfway cases, huge and
// tiny exponents, subnormals), against fscanf.
TEST(Scanner, ReadsDecimalNumbersAsTheLibraryDoes) {
    std::mt19937_64 random(4242);
    const char* fixed[] = {"0.1",
                           "+0.1",
                           "-0.0",
                           "9007199254740993",
                           "2.2250738585072011e-308",
                           "4.9e-324",
                           "2.4703282292062327e-324",
                           "1.7976931348623157e308",
                           "1.7976931348623159e308",
                           "1e400",
                           "1e-400",
                           ".5",
                           "5.",
                           "-.5e+2",
                           "123456789012345678901234567890e-10",
                           "0.30000000000000001665334536937734810635447502136230468750",
                           "9007199254740992",
                           "9007199254740992e22",
                           "9007199254740992e-22",
                           "9007199254740992e23",
                           "1e22",
                           "1e23",
                           "1e-22",
                           "1e-23",
                           "0.0000000000000000000001",
                           "0.00000000000000000000001",
                           "000000000000000000000000000000001.25",
                           "1.0000000000000000000000000000",
                           "-0",
                           "-0e400",
                           "0e-99999999999999999999",
                           "-12.5e-00000000000000000000001"};
    for (const char* text : fixed) expectSame("%lf", text);
    for (int round = 0; round < 20000; ++round) {
        std::string text = round % 3 == 0 ? "-" : round % 7 == 0 ? "+" : "";
        const int digits = 1 + static_cast<int>(random() % 25);
        for (int i = 0; i < digits; ++i) text.push_back(static_cast<char>('0' + random() % 10));
        if (round % 2 == 0) text.insert(text.size() - random() % text.size(), ".");
        if (round % 4 == 0) text += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
        if (round % 4 == 1) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        expectSame("%lf", text);
        if (HasFatalFailure()) return;
    }
}

TEST(Scanner, WordsAndLineSkipping) {
    const std::string text = "  sphere{ rest of line\nnext";
    Scanner s(text.data(), text.size());
    std::string word;
    ASSERT_TRUE(s.readWord(word));
    EXPECT_EQ(word, "sphere{");
    EXPECT_EQ(s.lastWordStart(), 2u);
    s.skipLine(132);
    ASSERT_TRUE(s.readWord(word));
    EXPECT_EQ(word, "next");
    EXPECT_FALSE(s.readWord(word));

    // A line skip takes at most capacity - 1 characters.
    const std::string longLine = std::string(140, 'a') + "\nz";
    Scanner l(longLine.data(), longLine.size());
    l.skipLine(132);
    EXPECT_EQ(l.position(), 131u);

    // An embedded NUL ends the word as a C string would.
    const std::string withNul("eye\0junk { 1", 12);
    Scanner z(withNul.data(), withNul.size());
    ASSERT_TRUE(z.readWord(word));
    EXPECT_EQ(word, "eye");
}

}  // namespace
