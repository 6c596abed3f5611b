#pragma once

#include <cstddef>
#include <string>

// Reads scene text the way the C library's formatted input does, so that a
// scene means exactly what its statement patterns say: a blank in a pattern
// matches any run of white space (line ends included) or none, "%lf" skips
// white space and reads one floating-point number, "%s" one word, and every
// other pattern character must be the very next input character. Matching
// stops at the first directive that fails; the text stays where it stopped.
class Scanner {
public:
    Scanner(const char* text, size_t size) : text_(text), size_(size) {}

    // What a pattern matched: `stored` numbers were converted; `complete`
    // when every directive matched; otherwise `failedAt` points at the first
    // directive (inside the pattern) that did not.
    struct Match {
        int stored = 0;
        bool complete = false;
        const char* failedAt = nullptr;
    };

    // Applies a pattern made of blanks, literal characters and "%lf";
    // converted numbers go to out[0], out[1], ... in order.
    Match scan(const char* pattern, double* const* out);

    // "%s": skips white space and reads one word. Returns false at the end of
    // the text. The word is taken as a C string (up to an embedded NUL).
    bool readWord(std::string& word);

    // fgets into a buffer of `capacity` bytes: consumes up to capacity - 1
    // characters, stopping after a line end.
    void skipLine(size_t capacity);

    // Where the word last read by readWord() begins.
    size_t lastWordStart() const { return wordStart_; }
    bool atEnd() const { return pos_ >= size_; }
    size_t position() const { return pos_; }
    // Continues reading at `pos` (at most the text's size).
    void moveTo(size_t pos) { pos_ = pos < size_ ? pos : size_; }
    // The character at the current position, or -1 at the end.
    int peek() const { return atEnd() ? -1 : static_cast<unsigned char>(text_[pos_]); }
    const char* text() const { return text_; }
    size_t size() const { return size_; }

private:
    bool readNumber(double& value);
    bool readPlainDecimal(double& value);
    void skipSpace();

    const char* text_;
    size_t size_;
    size_t pos_ = 0;
    size_t wordStart_ = 0;
};

bool isScanSpace(int c);
