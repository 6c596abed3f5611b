#pragma once

#include <string>
#include <vector>

// Command lines as Unix tools read them: options anywhere before "--"
// (which ends them), "--name=value" or "--name value" for an option that
// takes a value, single-letter forms ("-h") where an option has one. Every
// other word is an operand, in order; so are "-" and words that read as a
// negative number ("-5").

struct KnownOption {
    std::string name;  // without the dashes: "quality"
    bool takesValue = false;
    char letter = 0;  // the one-letter form, or 0
};

struct GivenOption {
    std::string name;   // as its KnownOption names it
    std::string value;  // for an option that takes one
};

struct ParsedCommandLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
    std::string error;  // "" when every word was understood
};

ParsedCommandLine parseOptions(const std::vector<std::string>& words, const std::vector<KnownOption>& known);

// The word of `candidates` a mistyped `given` most likely meant: the nearest
// in edits (insertions, deletions, substitutions, swaps of neighbours), when
// it is near enough (two edits, or one in four characters for long words);
// with `prefixes`, a candidate that begins with `given` counts as nearest.
// "" when none is.
std::string nearestWord(const std::string& given, const std::vector<std::string>& candidates, bool prefixes = false);

// The option of `known` nearest to `given` (a word as typed, "--wacth"),
// written "--watch", or "" when none is near enough to be the one meant.
// A finite number written whole in `text` (strtod's forms); one too small
// to be told from zero reads as its nearest double (which may be 0).
bool readFiniteNumber(const std::string& text, double& value);

// `count` such numbers separated by commas, as "X,Y,Z".
bool readFiniteNumbers(const std::string& text, double* out, int count);

std::string nearestOption(const std::string& given, const std::vector<KnownOption>& known);
