/*
 * Parses the Statements table of the scene guide built into the server into keyword, form and
 * meaning entries, which are built once on first use and searched in order. snippetOf turns an
 * entry's form into an editor snippet with numbered tab stops, and numberRoles names each number a
 * statement takes.
 */
#include "lsp/keyword_guide.h"

#include <cctype>
#include <sstream>

namespace {

// The guide, as built into the server from docs/scene-format.md.
const char* const guideText =
#include "scene_guide.inc"
    ;

std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) s.pop_back();
    size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start])) != 0) ++start;
    return s.substr(start);
}

// A cell as plain text: `code` marks, **emphasis** and [links](target)
// dropped, their text kept.
std::string plain(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '`') continue;
        if (s.compare(i, 2, "**") == 0) {
            ++i;
            continue;
        }
        if (s[i] == ']' && i + 1 < s.size() && s[i + 1] == '(') {
            const size_t close = s.find(')', i);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        if (s[i] == '[') continue;
        out += s[i];
    }
    return trimmed(out);
}

std::vector<std::string> xyz(const std::string& what) { return {what + " x", what + " y", what + " z"}; }

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

// Returns nothing when the "## Statements" heading is absent. The table starts at the first line
// beginning with '|' and ends at the first line after it that does not.
std::vector<KeywordEntry> parseKeywordTable(const std::string& guide) {
    std::vector<KeywordEntry> entries;
    const size_t section = guide.find("\n## Statements");
    if (section == std::string::npos) return entries;
    std::istringstream lines(guide.substr(section + 1));
    std::string line;
    std::getline(lines, line);  // the heading
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.rfind("|", 0) != 0) {
            if (inTable) break;
            continue;
        }
        inTable = true;
        // "| `keyword` | `form` | meaning |": the first cell names a keyword.
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        size_t start = 1;
        // Splits on " |" from just past the leading bar. "| `eye` | `eye x y z` | where |" yields
        // " `eye`", " `eye x y z`" and " where", which plain then trims.
        for (size_t bar; (bar = line.find(" |", start)) != std::string::npos; start = bar + 2) {
            cells.push_back(line.substr(start, bar - start));
        }
        if (cells.size() < 3) continue;
        entries.push_back(KeywordEntry{plain(cells[0]), plain(cells[1]), plain(cells[2])});
    }
    return entries;
}

const std::vector<KeywordEntry>& keywordGuide() {
    // A function-local static, so the table is parsed once, on first call.
    static const std::vector<KeywordEntry> entries = parseKeywordTable(guideText);
    return entries;
}

// Linear search returning the first entry with that keyword, or null.
const KeywordEntry* keywordEntry(const std::string& word) {
    for (const KeywordEntry& e : keywordGuide()) {
        if (e.keyword == word) return &e;
    }
    return nullptr;
}

// Comment keywords get a single empty stop. "sphere x y z r" becomes "sphere ${1:x} ${2:y} ${3:z}
// ${4:r}". Words may hold '_' and '.', so "file.png" stays one stop.
std::string snippetOf(const KeywordEntry& entry) {
    const std::string& form = entry.form;
    if (entry.keyword == "#" || entry.keyword == "/*") return entry.keyword + " ${1}";
    std::string snippet;
    int stop = 0;
    size_t i = 0;
    // The keyword stays as it is; every word of letters and digits after it
    // becomes a tab stop.
    for (; i < form.size() && form[i] != ' '; ++i) snippet += form[i];
    while (i < form.size()) {
        if (std::isalpha(static_cast<unsigned char>(form[i])) != 0) {
            size_t end = i;
            while (end < form.size() &&
                   (std::isalnum(static_cast<unsigned char>(form[end])) != 0 || form[end] == '_' || form[end] == '.')) {
                ++end;
            }
            snippet += "${" + std::to_string(++stop) + ":" + form.substr(i, end - i) + "}";
            i = end;
        } else {
            // Escaped as snippets want them.
            if (form[i] == '$' || form[i] == '}' || form[i] == '\\') snippet += '\\';
            snippet += form[i++];
        }
    }
    return snippet;
}

// Names each number of a statement in order. For smooth_textured_triangle each corner, counted
// from 0, has xyz, normal xyz and u, v: 8 per corner, 24 in all. A keyword not listed yields an
// empty list.
std::vector<std::string> numberRoles(const std::string& keyword) {
    if (keyword == "eye") return xyz("eye");
    if (keyword == "light_position") return xyz("light");
    if (keyword == "translate") return xyz("translation");
    if (keyword == "image") {
        return joined(
            {xyz("top-left corner"), xyz("top-right corner"), xyz("bottom-right corner"), xyz("bottom-left corner")});
    }
    if (keyword == "material") {
        return {"surface red",
                "surface green",
                "surface blue",
                "highlight red",
                "highlight green",
                "highlight blue",
                "ambient",
                "diffuse",
                "specular",
                "shininess",
                "transparency",
                "refraction index inside",
                "refraction index outside"};
    }
    if (keyword == "sphere" || keyword == "textured_sphere") return joined({xyz("centre"), {"radius"}});
    if (keyword == "squished_sphere") return joined({xyz("centre"), {"radius x", "radius y", "radius z"}});
    if (keyword == "cylinder" || keyword == "cone") return joined({xyz("base centre"), {"radius", "height"}});
    std::vector<std::string> roles;
    const bool normals = keyword == "smooth_triangle" || keyword == "smooth_textured_triangle";
    const bool uv = keyword == "textured_triangle" || keyword == "smooth_textured_triangle";
    if (!normals && !uv && keyword != "triangle") return roles;
    for (int k = 0; k < 3; ++k) {
        const std::string corner = "corner " + std::to_string(k);
        roles = joined({roles, xyz(corner)});
        if (normals) roles = joined({roles, xyz(corner + " normal")});
        if (uv) roles = joined({roles, {corner + " texture u", corner + " texture v"}});
    }
    return roles;
}
