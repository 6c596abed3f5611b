#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "math/vector.h"
#include "scene/scanner.h"
#include "scene/scene_tables.h"

// Reads the values of one statement from scene text, pattern by pattern, as
// its keyword prescribes. Where a pattern does not match completely, reading
// goes on as the format says (the fields not filled keep their values, the
// next pattern starts where matching stopped) and the listener is told.
class StatementValues {
public:
    // The names of the values a pattern reads, in order, for messages.
    using Names = std::initializer_list<const char*>;

    class Listener {
    public:
        virtual ~Listener() = default;
        // A pattern of `values` matched only as far as `match` says (the
        // scanner stands where matching stopped).
        virtual void mismatch(const StatementValues& values, Names names, const Scanner::Match& match) = 0;
    };

    StatementValues(Scanner& scanner, std::string_view keyword, Listener& listener)
        : scanner_(scanner), keyword_(keyword), listener_(listener) {}

    // " { ", which every statement but a comment begins with.
    void brace() { scan(" { ", {}, {}); }
    // eye, translate and light_position: " { " and three numbers.
    void readPoint(Vector& v);
    // image: " { " and four corners.
    void readImageCorners(ImagePlane& plane);
    void readMaterial(Material& m);
    // Any primitive, its type set first; derives what the kind derives (a
    // sphere's radii, a squished sphere's radius, a cone's apex form, a
    // triangle's face normal).
    void readPrimitive(ObjectType type, SceneObject& o);

    // A mismatch in words: "sphere: expected ',' right after the centre x,
    // found 'y'".
    std::string describe(Names names, const Scanner::Match& match) const;

private:
    void scan(const char* pattern, Names names, std::initializer_list<double*> out);
    std::string describeNext() const;

    Scanner& scanner_;
    std::string_view keyword_;
    Listener& listener_;
};

// What the reader skips after a statement's last value (the rest of its
// line, as far as the line skip reaches) when that holds more than blanks,
// one closing brace and a comment (# or /* and what follows): the skipped
// text, its blanks at either end left out. "" when it holds nothing else.
std::string skippedAfterStatement(const Scanner& scanner);

// Whether the rest of the line after a comment's word is longer than what a
// statement's line end skips (lineBufferSize − 1 characters): its tail is
// then read as statements.
bool commentOutrunsItsLine(const Scanner& scanner);
