/*
 * Turns a scene's text into what an editor shows. diagnoseScene runs the scene reader with a
 * Collector as the global reporter, then parses each collected note into a file, line, severity,
 * message and column range. wordAt finds the word, statement keyword and number index under a
 * place. sceneSymbols builds an outline with primitives nested under materials. Both take the line
 * list that linesOf gives.
 */
#include "lsp/scene_document.h"

#include <cctype>
#include <mutex>
#include <set>

#include "scene/scene_reader.h"
#include "scene/scene_tables.h"
#include "scene/statements.h"
#include "util/paths.h"
#include "util/printable.h"
#include "util/report.h"

namespace {

// The diagnostics a reading hands its reporter.
class Collector : public Reporter {
public:
    // Only notes are kept; the lock serializes calls that arrive together.
    void line(ReportKind kind, const std::string& text) override {
        if (kind != ReportKind::note) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        lines.push_back(text);
    }
    std::vector<std::string> lines;

private:
    std::mutex mutex_;
};

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The first word of a line and where it starts.
std::string firstWord(const std::string& line, int& start) {
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    size_t end = i;
    while (end < line.size() && !isBlank(line[end])) ++end;
    start = static_cast<int>(i);
    return line.substr(i, end - i);
}

bool isKeyword(const std::string& word) { return statementFor(word) != nullptr; }

// Any keyword containing "triangle" may continue onto the following lines.
bool spansLines(const std::string& keyword) { return keyword.find("triangle") != std::string::npos; }

// The part of `message` between the first pair of single quotes, or "".
std::string quoted(const std::string& message, size_t from = 0) {
    const size_t open = message.find('\'', from);
    if (open == std::string::npos) return "";
    const size_t close = message.find('\'', open + 1);
    return close == std::string::npos ? "" : message.substr(open + 1, close - open - 1);
}

// "FILE:LINE: message" (LINE counting from 1), or "FILE: warning: message".
bool splitDiagnostic(const std::string& text, std::string& file, int& line, std::string& message) {
    for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        size_t digits = colon + 1;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) ++digits;
        if (digits > colon + 1 && text.compare(digits, 2, ": ") == 0 && digits - colon <= 10) {
            file = text.substr(0, colon);
            line = std::stoi(text.substr(colon + 1, digits - colon - 1)) - 1;
            message = text.substr(digits + 2);
            return true;
        }
    }
    const size_t warning = text.find(": warning: ");
    if (warning == std::string::npos) return false;
    file = text.substr(0, warning);
    line = 0;
    message = text.substr(warning + 2);
    return true;
}

bool aboutTheWholePicture(const std::string& message) {
    for (const char* whole : {"warning: no material statement", "warning: no light_position",
                              "warning: no eye statement", "warning: no image statement"}) {
        if (message.rfind(whole, 0) == 0) return true;
    }
    return message.find("stored but never drawn") != std::string::npos;
}

// Messages that do not begin with "warning: " come here; any of these phrases makes one an error.
Severity severityOf(const std::string& message) {
    for (const char* stop : {"reading stops", "not read", "no memory", "cannot", "No such file"}) {
        if (message.find(stop) != std::string::npos) return Severity::error;
    }
    return Severity::warning;
}

// Number-like runs of a line: where each starts and ends.
std::vector<std::pair<int, int>> numbersIn(const std::string& line, size_t from) {
    // A run starts at a digit, at a sign before a digit or dot, or at a dot before a digit. It
    // goes on through digits, dots, e or E, and a sign right after e, so "{ 1.5 -2e-3 }" gives
    // runs over 1.5 and -2e-3.
    std::vector<std::pair<int, int>> runs;
    size_t i = from;
    while (i < line.size()) {
        const char c = line[i];
        const bool sign = (c == '-' || c == '+') && i + 1 < line.size() &&
                          (std::isdigit(static_cast<unsigned char>(line[i + 1])) != 0 || line[i + 1] == '.');
        if (std::isdigit(static_cast<unsigned char>(c)) != 0 || sign ||
            (c == '.' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])) != 0)) {
            size_t end = i + 1;
            while (end < line.size() &&
                   (std::isdigit(static_cast<unsigned char>(line[end])) != 0 || line[end] == '.' || line[end] == 'e' ||
                    line[end] == 'E' ||
                    ((line[end] == '-' || line[end] == '+') && (line[end - 1] == 'e' || line[end - 1] == 'E')))) {
                ++end;
            }
            runs.emplace_back(static_cast<int>(i), static_cast<int>(end));
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_') {
            // A word with digits in it (a file name) is no number.
            while (i < line.size() && !isBlank(line[i]) && line[i] != ',' && line[i] != '<' && line[i] != '>') ++i;
        } else {
            ++i;
        }
    }
    return runs;
}

}  // namespace

// Splits at each "\n" and drops one "\r" before it, so n newlines give n + 1 lines: empty text
// gives one empty line, and a final newline gives a last empty line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::vector<SceneDiagnostic> diagnoseScene(const std::string& path, const std::string& text) {
    Collector collector;
    Reporter* before = currentReporter();
    // The reader reports through the global reporter, so the Collector takes its place for this
    // reading only.
    setReporter(&collector);
    // The tables are cleared before reading so an earlier reading leaves nothing behind, and after
    // it so this one leaves nothing either.
    resetSceneTables();
    readSceneText(text.data(), text.size(), path.c_str());
    resetSceneTables();
    setReporter(before);
    // Only notes naming the document's path as printed are placed on this text's lines; others get
    // an empty line, so their range is 0 to 0.
    const std::string shown = printable(path);
    const std::vector<std::string> lines = linesOf(text);
    // A file to be included is a part of a scene: what a whole scene needs
    // (a camera, a light, a material) may stand in the scene around it.
    const bool fragment = lowerExtension(path) == "inc";
    std::vector<SceneDiagnostic> found;
    std::set<std::string> seen;
    for (const std::string& note : collector.lines) {
        SceneDiagnostic d;
        if (!splitDiagnostic(note, d.file, d.line, d.message)) continue;
        // Identical note text is reported once; the same message at another line differs in its
        // text and is kept.
        if (!seen.insert(note).second) continue;
        if (fragment && aboutTheWholePicture(d.message)) continue;
        if (d.message.rfind("warning: ", 0) == 0) {
            d.message.erase(0, 9);
            d.severity = Severity::warning;
        } else {
            d.severity = severityOf(d.message);
        }
        // quoted() starts its search at the hint, so its first quote is the one that opens the
        // suggestion: "unknown 'shpere', did you mean 'sphere'?" gives "sphere".
        if (const size_t hint = d.message.find("did you mean '"); hint != std::string::npos) {
            d.suggestion = quoted(d.message, hint);
        }
        if (d.line < 0) d.line = 0;
        // The word the message names, where the line holds it; else the
        // line's text.
        const std::string line =
            d.file == shown && d.line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(d.line)] : "";
        // The first quoted word's first place in the line sets the range: "unknown 'shpere'" on "
        // shpere { 1 }" gives columns 2 to 8.
        const std::string named = quoted(d.message);
        const size_t at = named.empty() ? std::string::npos : line.find(named);
        if (at != std::string::npos) {
            d.start = static_cast<int>(at);
            d.end = static_cast<int>(at + named.size());
        } else {
            int first = 0;
            firstWord(line, first);
            d.start = first;
            d.end = static_cast<int>(line.size());
        }
        found.push_back(d);
    }
    return found;
}

// A line outside the text gives the defaults: no keyword, no word and number -1.
WordAt wordAt(const std::vector<std::string>& lines, int line, int column) {
    WordAt at;
    if (line < 0 || line >= static_cast<int>(lines.size())) return at;
    const std::string& text = lines[static_cast<size_t>(line)];
    // The word under the place, split at blanks.
    int start = std::min(column, static_cast<int>(text.size()));
    int end = start;
    while (start > 0 && !isBlank(text[static_cast<size_t>(start - 1)])) --start;
    while (end < static_cast<int>(text.size()) && !isBlank(text[static_cast<size_t>(end)])) ++end;
    at.word = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    at.start = start;
    at.end = end;
    // The statement: this line's, or for a triangle spread over lines, the
    // one a few lines above.
    for (int l = line; l >= 0 && l > line - 8; --l) {
        int keywordStart = 0;
        const std::string first = firstWord(lines[static_cast<size_t>(l)], keywordStart);
        if (isKeyword(first) && (l == line || spansLines(first))) {
            at.keyword = first;
            at.keywordLine = l;
            // Only the keyword itself, on its own line and from its first byte, counts as the
            // keyword.
            at.isKeyword = l == line && start == keywordStart && at.word == first;
            break;
        }
        if (!first.empty() && l != line) break;
    }
    if (at.keyword.empty() || at.isKeyword) return at;
    if (at.keyword == "include" || at.keyword == "texture") {
        // The name: the first word after the keyword that is not a brace.
        std::string name;
        const std::string& own = lines[static_cast<size_t>(at.keywordLine)];
        // Reading starts after the keyword's first appearance in its line, and a lone "{" before
        // the name is passed over.
        size_t i = own.find(at.keyword) + at.keyword.size();
        for (;;) {
            while (i < own.size() && isBlank(own[i])) ++i;
            size_t e = i;
            while (e < own.size() && !isBlank(own[e])) ++e;
            if (own.compare(i, e - i, "{") == 0 && e > i) {
                i = e;
                continue;
            }
            // The place is on the name only if its word starts exactly where the name does, on the
            // keyword's line.
            at.isFileName = at.keywordLine == line && static_cast<int>(i) == start && e > i;
            break;
        }
        return at;
    }
    // Which number of the statement the place is on.
    int count = 0;
    // Numbers are counted from just after the keyword, line by line, up to the place; a place
    // right after a number's last byte still counts. In "sphere { 1 2 3 0.5 }", a place on 3 gives
    // number 2.
    for (int l = at.keywordLine; l <= line; ++l) {
        const std::string& t = lines[static_cast<size_t>(l)];
        const size_t from = l == at.keywordLine ? t.find(at.keyword) + at.keyword.size() : 0;
        for (const auto& [s, e] : numbersIn(t, from)) {
            if (l == line && column >= s && column <= e) {
                at.number = count;
                at.start = s;
                at.end = e;
                at.word = t.substr(static_cast<size_t>(s), static_cast<size_t>(e - s));
                return at;
            }
            ++count;
        }
    }
    return at;
}

// Each line whose first word is a non-comment statement gives one symbol, spanning from that word
// to the line's end, with the rest of the line as its detail; kinds are the protocol's numbers.
std::vector<SceneSymbol> sceneSymbols(const std::vector<std::string>& lines) {
    // The protocol's kinds.
    constexpr int classKind = 5, propertyKind = 7, fileKind = 1, moduleKind = 2, constantKind = 14, objectKind = 19;
    std::vector<SceneSymbol> symbols;
    SceneSymbol* material = nullptr;
    int materials = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        int start = 0;
        const std::string word = firstWord(lines[l], start);
        const Statement* statement = statementFor(word);
        if (statement == nullptr || statement->form == Form::comment) continue;
        SceneSymbol s;
        s.name = word;
        std::string rest = lines[l].substr(static_cast<size_t>(start) + word.size());
        while (!rest.empty() && isBlank(rest.front())) rest.erase(0, 1);
        s.detail = printable(rest);
        s.line = static_cast<int>(l);
        s.start = start;
        s.end = static_cast<int>(lines[l].size());
        switch (statement->form) {
        case Form::material:
            s.kind = classKind;
            // Materials are named by their order in the text: the third is "material 3".
            s.name = "material " + std::to_string(++materials);
            symbols.push_back(s);
            material = &symbols.back();
            continue;
        case Form::primitive:
            s.kind = objectKind;
            // Primitives before any material stay at the top level.
            if (material != nullptr) {
                material->children.push_back(s);
                continue;
            }
            break;
        case Form::light:
            s.kind = constantKind;
            break;
        case Form::texture:
            s.kind = fileKind;
            break;
        case Form::include:
            s.kind = moduleKind;
            break;
        default:
            s.kind = propertyKind;
        }
        symbols.push_back(s);
        // A statement that is not a primitive ends no material; pointers into
        // the list stay valid as the material is found again below.
        material = nullptr;
        // The search from the back finds the latest material again, so primitives after a light or
        // option still go under it.
        for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) {
            if (it->kind == classKind) {
                material = &*it;
                break;
            }
        }
    }
    return symbols;
}
