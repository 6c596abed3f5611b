/*
 * Sorts command-line words into options and operands against a table of known options. For a word
 * it cannot place, it builds an error that suggests the nearest known name, by an edit distance
 * that also counts swaps of neighbours. parseOptions stops at the first error, so options and
 * operands then hold only what came before it.
 */
#include "util/command_options.h"

#include <cstdlib>

#include <cmath>

#include <algorithm>
#include <cctype>

#include "util/printable.h"

namespace {

// Edits (insertions, deletions, substitutions, swaps of two neighbours) that
// turn `a` into `b`.
size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] holds the edits that turn the first i characters of a into the first j of b; the
    // first row and column are all deletions or insertions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of two neighbours counts as one edit: "wacth" to "watch" costs 1, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// A mistyped name is at most this many edits from the one meant.
constexpr size_t nearEdits = 2;
// Names longer than this may be this many times further off per character.
constexpr size_t charactersPerExtraEdit = 4;

std::string quoted(const std::string& word) { return "'" + printable(word) + "'"; }

std::string unknown(const std::string& word, const std::vector<KnownOption>& known) {
    std::string why = "unknown option " + quoted(word);
    if (const std::string near = nearestOption(word, known); !near.empty()) why += "; did you mean '" + near + "'?";
    // Only words starting with a single dash (not "--") get the hint on how to pass such a file as
    // an operand.
    if (word.size() > 1 && word[0] == '-' && word[1] != '-') {
        why += " (a file whose name starts with '-' is written ./" + printable(word) + " or after --)";
    }
    return why;
}

// "-5": an operand (a value refused as such), not an option.
bool looksLikeANegativeNumber(const std::string& word) {
    // Digits, '.' and 'x' may follow the dash and first digit, so "-5", "-0.5" and "-2x3" are
    // operands; "-5e3" is not, and is parsed as an option.
    return word.size() > 1 && word[0] == '-' && std::isdigit(static_cast<unsigned char>(word[1])) &&
           word.find_first_not_of("0123456789.x", 1) == std::string::npos;
}

}  // namespace

std::string nearestWord(const std::string& given, const std::vector<std::string>& candidates, bool prefixes) {
    if (given.empty()) return "";
    const std::string* best = nullptr;
    size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        // With prefixes, a candidate that starts with given scores 0 and beats any near miss; on a
        // tie the earlier candidate stays, since only a strictly smaller distance replaces best.
        const size_t distance = prefixes && candidate.rfind(given, 0) == 0 ? 0 : editDistance(given, candidate);
        if (best == nullptr || distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    if (best == nullptr) return "";
    // The allowance grows with the best candidate's length: a 12-character name allows 3 edits,
    // one of 8 or fewer allows 2.
    const size_t allowed = std::max(nearEdits, best->size() / charactersPerExtraEdit);
    return bestDistance <= allowed ? *best : "";
}

std::string nearestOption(const std::string& given, const std::vector<KnownOption>& known) {
    // Drops "=value" and every leading dash, so "--wacth=1" is compared as "wacth".
    std::string word = given.substr(0, given.find('='));
    word.erase(0, word.find_first_not_of('-'));
    std::vector<std::string> names;
    for (const KnownOption& option : known) names.push_back(option.name);
    // The start of a name is as good as a near miss: --bounded.
    const std::string near = nearestWord(word, names, true);
    return near.empty() ? "" : "--" + near;
}

ParsedCommandLine parseOptions(const std::vector<std::string>& words, const std::vector<KnownOption>& known) {
    ParsedCommandLine parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-' || looksLikeANegativeNumber(word)) {
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const KnownOption* option = nullptr;
        std::string value;
        bool valueGiven = false;
        if (word[1] == '-') {
            const size_t equals = word.find('=');
            const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            for (const KnownOption& candidate : known) {
                if (candidate.name == name) option = &candidate;
            }
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
                valueGiven = true;
            }
        } else if (word.size() == 2) {
            for (const KnownOption& candidate : known) {
                if (candidate.letter != 0 && candidate.letter == word[1]) option = &candidate;
            }
        }
        if (option == nullptr) {
            parsed.error = unknown(word, known);
            return parsed;
        }
        if (!option->takesValue && valueGiven) {
            parsed.error = "option '--" + option->name + "' takes no value";
            return parsed;
        }
        if (option->takesValue && !valueGiven) {
            if (i + 1 >= words.size()) {
                parsed.error = "option '--" + option->name + "' needs a value";
                return parsed;
            }
            // The next word becomes the value whatever it looks like, so "--quality -5" and "--out
            // --" both consume it.
            value = words[++i];
        }
        parsed.options.push_back({option->name, value});
    }
    return parsed;
}

bool readFiniteNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // An empty text is refused explicitly because strtod then stops at once with end on the
    // terminator; leading spaces still pass, as strtod skips them.
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

bool readFiniteNumbers(const std::string& text, double* out, int count) {
    size_t start = 0;
    for (int i = 0; i < count; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i == count - 1;
        // Exactly count - 1 commas are needed: with count 3, "1,2" lacks one and "1,2,3,4" has one
        // too many, and both fail.
        if (last != (comma == std::string::npos)) return false;
        if (!readFiniteNumber(text.substr(start, last ? std::string::npos : comma - start), out[i])) return false;
        start = comma + 1;
    }
    return true;
}
