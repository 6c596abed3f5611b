#pragma once

#include <string>
#include <vector>

// A scene as an editor holds it: what the reader says of it, and what
// stands where in its text.

enum class Severity { error = 1, warning = 2 };

// A diagnostic at a line of a file (0-based line; columns in the line's
// bytes), with the word the reader named when it named one, and the word
// it suggests in its place ("did you mean 'sphere'?").
struct SceneDiagnostic {
    std::string file;  // as the reader names it: the document's path or an included file's
    int line = 0;
    int start = 0, end = 0;
    Severity severity = Severity::warning;
    std::string message;
    std::string suggestion;
};

// Reads `text` as the scene file `path` (its includes and textures found
// from there, an editor's unsaved text of an included file in place of the
// file: see setUnsavedText) and turns every diagnostic and warning of the
// reading into a SceneDiagnostic.
std::vector<SceneDiagnostic> diagnoseScene(const std::string& path, const std::string& text);

// The lines of a text, without their ends.
std::vector<std::string> linesOf(const std::string& text);

// What stands at a place of the text.
struct WordAt {
    std::string keyword;  // of the statement the place belongs to ("" for none)
    int keywordLine = -1;
    std::string word;  // the word under the place, as the reader splits words
    int start = 0, end = 0;
    bool isKeyword = false;   // the word is the statement's keyword
    int number = -1;          // the place is on the statement's n-th number (from 0), or -1
    bool isFileName = false;  // the name of an include or texture statement
};
WordAt wordAt(const std::vector<std::string>& lines, int line, int column);

// The statements for an outline: lights, the camera, textures, includes,
// options, and materials, each with the primitives that follow it.
struct SceneSymbol {
    std::string name, detail;
    int kind = 0;  // the protocol's SymbolKind
    int line = 0, start = 0, end = 0;
    std::vector<SceneSymbol> children;
};
std::vector<SceneSymbol> sceneSymbols(const std::vector<std::string>& lines);
