/*
 * Turns each Language Server Protocol message into the messages to send back, and keeps the open
 * documents until their diagnostics are due. handle parses and checks the JSON-RPC envelope,
 * answers only initialize before initialization, and refuses requests after shutdown. It then
 * builds a Handlers object for that one message, stamped with its time, whose methods read and
 * change the server's documents_ and unsaved_ maps directly as a friend. Opening, changing or
 * saving a document sets its due time; publishDue later runs diagnoseScene on each due document
 * and groups the findings by file URI. Positions arrive in UTF-16 units and are turned into bytes
 * for the reader, and ranges are turned back into units on the way out.
 */
#include "lsp/language_server.h"

#include <dirent.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "lsp/keyword_guide.h"
#include "lsp/scene_document.h"
#include "scene/bitmap.h"
#include "scene/file_lookup.h"
#include "scene/statements.h"
#include "scene/texture_decoders.h"
#include "util/file_contents.h"
#include "util/paths.h"
#include "util/printable.h"

using json = nlohmann::json;

namespace {

// The protocol's error codes.
constexpr int parseErrorCode = -32700, invalidRequest = -32600, methodNotFound = -32601, invalidParams = -32602,
              serverNotInitialized = -32002;
// The protocol's completion item kinds and text formats.
constexpr int keywordItem = 14, fileItem = 17, valueItem = 12, snippetFormat = 2;
// The most file names offered for an include or a texture.
constexpr size_t maxFileItems = 200;

// error_handler_t::replace makes dump substitute invalid UTF-8 (from document text or file names)
// instead of throwing while serializing.
std::string reply(const json& id, const json& result) {
    return json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}.dump(-1, ' ', false,
                                                                         json::error_handler_t::replace);
}

// The id is null for errors that belong to no readable request, such as a parse error or a message
// that is not an object.
std::string errorReply(const json& id, int code, const std::string& message) {
    return json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump(
        -1, ' ', false, json::error_handler_t::replace);
}

// A notification carries no id, so the client sends no reply to it.
std::string notification(const std::string& method, const json& params) {
    return json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump(-1, ' ', false,
                                                                                 json::error_handler_t::replace);
}

// Columns: the protocol counts UTF-16 code units, the reader bytes.
int byteColumn(const std::string& line, int units) {
    // Walks the line by UTF-8 lead byte: one unit for a character of one to three bytes, two for a
    // four-byte one (a surrogate pair in UTF-16). It stops once `units` are counted, so for "é=1"
    // (é two bytes) one unit gives byte 2.
    int counted = 0;
    size_t i = 0;
    while (i < line.size() && counted < units) {
        const auto c = static_cast<unsigned char>(line[i]);
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        counted += length == 4 ? 2 : 1;
        i += length;
    }
    // Clamped because a sequence cut short at the end of the line would otherwise step i past its
    // size.
    return static_cast<int>(std::min(i, line.size()));
}

// The inverse of byteColumn: it counts the units of every character that begins before byte
// `bytes`. In "é=1", both byte 1 and byte 2 give one unit, because a byte inside a character
// counts the whole character.
int unitColumn(const std::string& line, int bytes) {
    int units = 0;
    for (size_t i = 0; i < line.size() && static_cast<int>(i) < bytes;) {
        const auto c = static_cast<unsigned char>(line[i]);
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

// A line past the end is measured as empty, so both characters come out 0; publish relies on this
// by passing no lines for other files.
json range(const std::vector<std::string>& lines, int line, int start, int end) {
    const std::string& text = line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)] : "";
    return {{"start", {{"line", line}, {"character", unitColumn(text, start)}}},
            {"end", {{"line", line}, {"character", unitColumn(text, end)}}}};
}

// at() throws out_of_range for a missing key, and a value that is not a whole number from 0 to
// INT32_MAX throws type_error. Both are json exceptions, which handle turns into an invalid-params
// error for a request.
int integerAt(const json& object, const char* key) {
    const json& value = object.at(key);
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > INT32_MAX) {
        throw json::type_error::create(302, std::string(key) + " must be a whole number", &value);
    }
    return value.get<int>();
}

// Throws like integerAt, so a non-string uri or text is reported as invalid params.
std::string stringAt(const json& object, const char* key) {
    const json& value = object.at(key);
    if (!value.is_string()) throw json::type_error::create(302, std::string(key) + " must be a string", &value);
    return value.get<std::string>();
}

// A path counts as existing only when openRegularFile gives a descriptor; the descriptor is closed
// at once because only the answer is needed.
bool fileExists(const std::string& path) {
    std::string problem;
    size_t size = 0;
    const int fd = openRegularFile(path.c_str(), problem, &size);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The names in the folder of `path` that `wanted` takes, sorted.
std::vector<std::string> filesBeside(const std::string& path, bool (*wanted)(const std::string&)) {
    std::vector<std::string> names;
    DIR* folder = opendir(folderOf(path).c_str());
    if (folder == nullptr) return names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // Names starting with a dot (including . and ..) are skipped. The maxFileItems cap applies
        // in readdir order before sorting, so a large folder yields the first 200 found, not the
        // first 200 alphabetically.
        if (name[0] != '.' && wanted(name) && names.size() < maxFileItems) names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

bool isPicture(const std::string& name) {
    // The extension is compared with lowercase names only.
    const std::string e = lowerExtension(name);
    return e == "bmp" || e == "png" || e == "jpg" || e == "jpeg";
}

bool isSceneText(const std::string& name) {
    const std::string e = lowerExtension(name);
    return e == "inc" || e == "scn";
}

// "256 × 128 pixels, PNG", or why the picture cannot be read.
std::string pictureSummary(const std::string& file) {
    std::vector<char> bytes;
    // Reading stops at 256 MiB, and any result other than ok gives the short answer.
    if (readFileContents(file.c_str(), size_t{256} << 20, bytes) != FileRead::ok) return "cannot be read";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The format is read from the leading signature bytes separately from the decode, and only
    // names the format in the summary.
    const TextureFormat format = textureFormatOf(data, std::min(bytes.size(), textureSignatureBytes));
    Bitmap picture;
    const DecodeResult decoded = decodeTexture(data, bytes.size(), picture, size_t{512} << 20);
    // Only the width and height are wanted, so the decoded pixels are freed straight away, before
    // the status is checked.
    std::free(picture.pixels);
    if (decoded.status != BitmapStatus::ok) return "not a picture glimmer reads: " + decoded.reason;
    // Indexed by the format's enum value.
    const char* names[] = {"BMP", "PNG", "JPEG"};
    return std::to_string(picture.width) + " × " + std::to_string(picture.height) + " pixels, " +
           names[static_cast<int>(format)];
}

}  // namespace

std::string pathOfUri(const std::string& uri) {
    if (uri.rfind("file://", 0) != 0) return "";
    std::string path;
    for (size_t i = 7; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2])) != 0) {
            path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

// Keeps letters, digits and /-._~ and writes every other byte, each byte of a UTF-8 character
// included, as %XX in uppercase hex; a space becomes %20.
std::string uriOfPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) != 0 || std::string("/-._~").find(c) != std::string::npos) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[b >> 4];
            uri += hex[b & 15];
        }
    }
    return uri;
}

// The answers to each method, apart from the server's state keeping.
class Handlers {
public:
    // Built afresh for each message; now_ is the message's time, from which the due times are set.
    Handlers(LanguageServer& server, LanguageServer::Clock::time_point now) : s_(server), now_(now) {}

    json initialize() {
        // Without this flag handle answers every other request with serverNotInitialized.
        s_.initialized_ = true;
        // change 1 asks for full-text sync, which changed relies on. Completion is triggered by a
        // space or an opening brace, the points where completion offers something new.
        return {{"capabilities",
                 {{"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}}},
                  {"hoverProvider", true},
                  {"completionProvider", {{"triggerCharacters", json::array({" ", "{"})}}},
                  {"definitionProvider", true},
                  {"documentSymbolProvider", true},
                  {"codeActionProvider", {{"codeActionKinds", json::array({"quickfix"})}}}}},
                {"serverInfo", {{"name", "glimmer-lsp"}, {"version", GLINTBOX_VERSION}}}};
    }

    void opened(const json& params) {
        const json& item = params.at("textDocument");
        const std::string uri = stringAt(item, "uri");
        // operator[] creates the entry, so opening a URI again replaces its text. unsaved_ is
        // keyed by path, so includes read the editor's text rather than the file on disk.
        LanguageServer::Document& d = s_.documents_[uri];
        d.path = pathOfUri(uri);
        if (d.path.empty()) d.path = std::string(baseName(uri));
        d.text = stringAt(item, "text");
        // Due at once, so the next publishDue round reads the new document without waiting.
        d.due = now_;
        s_.unsaved_[d.path] = d.text;
    }

    void changed(const json& params) {
        LanguageServer::Document& d = document(params);
        const json& changes = params.at("contentChanges");
        if (!changes.is_array()) throw json::type_error::create(302, "contentChanges must be an array", &changes);
        // With full sync each change holds the whole text, and the last one wins. An empty array
        // keeps the text but still delays the reading.
        for (const json& change : changes) d.text = stringAt(change, "text");
        // Every change pushes the due time quiet past this message, so a burst of typing is read
        // once, quiet after the last keystroke.
        d.due = now_ + LanguageServer::quiet;
        s_.unsaved_[d.path] = d.text;
    }

    // A save asks for diagnostics now instead of after the quiet wait.
    void saved(const json& params) { document(params).due = now_; }

    std::vector<std::string> closed(const json& params) {
        const std::string uri = stringAt(params.at("textDocument"), "uri");
        std::vector<std::string> out;
        const auto found = s_.documents_.find(uri);
        if (found == s_.documents_.end()) return out;
        // Every URI this document last gave diagnostics to, its includes included, gets an empty
        // list so the editor drops them. Closing an unknown URI sends nothing.
        for (const std::string& published : found->second.published) {
            out.push_back(
                notification("textDocument/publishDiagnostics", {{"uri", published}, {"diagnostics", json::array()}}));
        }
        s_.unsaved_.erase(found->second.path);
        s_.documents_.erase(found);
        return out;
    }

    json hover(const json& params) {
        const Place p = place(params);
        const WordAt at = wordAt(p.lines, p.line, p.column);
        std::string text;
        // A keyword hover is shown when the reader marks the word as a keyword, or when the word
        // stands outside any statement and the guide has an entry for it.
        if (at.isKeyword || (at.keyword.empty() && keywordEntry(at.word) != nullptr)) {
            const KeywordEntry* entry = keywordEntry(at.word);
            if (entry == nullptr) return nullptr;
            text = "**" + entry->keyword + "** `" + entry->form + "`" +
                   (entry->meaning.empty() ? "" : "\n\n" + entry->meaning);
        } else if (at.isFileName) {
            const std::string found = namedFile(p, at);
            text = "`" + at.word + "`: ";
            if (!fileExists(found)) {
                text += "not found";
            } else {
                // A texture gets its size and format by decoding it, while an include shows only
                // the path that was found.
                text += at.keyword == "texture" ? pictureSummary(found) : "the statements of " + found;
            }
        } else if (at.number >= 0) {
            const std::vector<std::string> roles = numberRoles(at.keyword);
            // A number past the roles the guide knows, or any number of a statement without roles,
            // gives no hover.
            if (at.number >= static_cast<int>(roles.size())) return nullptr;
            text = "**" + roles[static_cast<size_t>(at.number)] + "** of `" + at.keyword + "`";
        } else {
            return nullptr;
        }
        return {{"contents", {{"kind", "markdown"}, {"value", text}}},
                {"range", range(p.lines, p.line, at.start, at.end)}};
    }

    json completion(const json& params) {
        const Place p = place(params);
        const std::string& line = p.line < static_cast<int>(p.lines.size()) ? p.lines[static_cast<size_t>(p.line)] : "";
        // The cursor column is clamped to the line's length, and lead is that prefix with its
        // leading blanks dropped.
        const std::string before = line.substr(0, static_cast<size_t>(std::min<int>(p.column, line.size())));
        size_t first = before.find_first_not_of(" \t");
        const std::string lead = first == std::string::npos ? "" : before.substr(first);
        json items = json::array();
        auto statementIs = [&](const std::string& keyword) {
            // The keyword must be followed by a space or a brace, so "texture {" offers pictures,
            // while a bare "include" still counts as a keyword being typed.
            return lead.rfind(keyword + " ", 0) == 0 || lead.rfind(keyword + "{", 0) == 0;
        };
        if (statementIs("options")) {
            for (const std::string& word : optionsWords()) items.push_back({{"label", word}, {"kind", valueItem}});
        } else if (statementIs("include") || statementIs("texture")) {
            const bool texture = statementIs("texture");
            for (const std::string& name : filesBeside(p.document->path, texture ? isPicture : isSceneText)) {
                items.push_back({{"label", name}, {"kind", fileItem}});
            }
        } else if (lead.find_first_of(" \t{<") == std::string::npos) {
            // A statement begins: its keyword, and its form to fill in.
            for (const KeywordEntry& entry : keywordGuide()) {
                items.push_back({{"label", entry.keyword},
                                 {"kind", keywordItem},
                                 {"detail", entry.form},
                                 {"documentation", entry.meaning},
                                 {"insertText", snippetOf(entry)},
                                 {"insertTextFormat", snippetFormat}});
            }
        }
        return items;
    }

    json definition(const json& params) {
        const Place p = place(params);
        const WordAt at = wordAt(p.lines, p.line, p.column);
        if (!at.isFileName) return nullptr;
        const std::string found = namedFile(p, at);
        if (!fileExists(found)) return nullptr;
        char real[4096];
        // realpath gives the canonical path when it can; otherwise the path as found is used. The
        // location is the start of the file.
        const std::string path = realpath(found.c_str(), real) != nullptr ? std::string(real) : found;
        return {{"uri", uriOfPath(path)},
                {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}}};
    }

    json symbols(const json& params) {
        const LanguageServer::Document& d = document(params);
        // The outline is built from the text the editor sent, not from the file on disk.
        const std::vector<std::string> lines = linesOf(d.text);
        json out = json::array();
        for (const SceneSymbol& s : sceneSymbols(lines)) out.push_back(symbolJson(lines, s));
        return out;
    }

    // Quick fixes where the reader's word is exact: a misspelled keyword or
    // option word replaced by the one it suggests; a closing brace alone on
    // its line (read as a keyword) moved to the end of the statement's line.
    json codeActions(const json& params) {
        const std::string uri = stringAt(params.at("textDocument"), "uri");
        const std::vector<std::string> lines = linesOf(document(params).text);
        json actions = json::array();
        // The fixes come only from the diagnostics the client passes back, matched by their
        // message text.
        const json& diagnostics = params.at("context").at("diagnostics");
        if (!diagnostics.is_array()) return actions;
        for (const json& d : diagnostics) {
            if (!d.is_object() || !d.contains("message") || !d["message"].is_string()) continue;
            const std::string message = d["message"].get<std::string>();
            if (message.rfind("unrecognized keyword '}'", 0) == 0) {
                if (json edit = braceOntoItsLine(lines, d); !edit.is_null()) {
                    actions.push_back({{"title", "Put the brace at the end of the statement's line"},
                                       {"kind", "quickfix"},
                                       {"diagnostics", json::array({d})},
                                       {"isPreferred", true},
                                       {"edit", {{"changes", {{uri, json::array({edit})}}}}}});
                }
                // A brace diagnostic never also yields a replacement, even when no edit applies.
                continue;
            }
            const size_t hint = message.find("did you mean '");
            if (hint == std::string::npos) continue;
            // 14 is the length of "did you mean '", so in "... did you mean 'sphere'?" the word
            // runs to the next quote and gives "sphere". That word replaces the diagnostic's own
            // range.
            const size_t start = hint + 14, end = message.find('\'', start);
            if (end == std::string::npos) continue;
            const std::string word = message.substr(start, end - start);
            actions.push_back(
                {{"title", "Replace with '" + word + "'"},
                 {"kind", "quickfix"},
                 {"diagnostics", json::array({d})},
                 {"isPreferred", true},
                 {"edit", {{"changes", {{uri, json::array({{{"range", d.at("range")}, {"newText", word}}})}}}}}});
        }
        return actions;
    }

private:
    // The edit that joins a line holding only "}" onto the last line before
    // it with text, or null when the diagnostic's line is not such a line.
    static json braceOntoItsLine(const std::vector<std::string>& lines, const json& diagnostic) {
        const int line = integerAt(diagnostic.at("range").at("start"), "line");
        if (line <= 0 || line >= static_cast<int>(lines.size())) return nullptr;
        const std::string& own = lines[static_cast<size_t>(line)];
        const size_t brace = own.find_first_not_of(" \t");
        if (brace == std::string::npos || own[brace] != '}' ||
            own.find_first_not_of(" \t", brace + 1) != std::string::npos) {
            return nullptr;
        }
        int previous = line - 1;
        // Blank lines are skipped backwards, so the edit also removes them.
        while (previous >= 0 && lines[static_cast<size_t>(previous)].find_first_not_of(" \t") == std::string::npos) {
            --previous;
        }
        if (previous < 0) return nullptr;
        std::string before = lines[static_cast<size_t>(previous)];
        int end = static_cast<int>(before.size());
        while (end > 0 &&
               (before[static_cast<size_t>(end - 1)] == ' ' || before[static_cast<size_t>(end - 1)] == '\t')) {
            --end;
        }
        return {{"range",
                 {{"start", {{"line", previous}, {"character", unitColumn(before, end)}}},
                  {"end", {{"line", line}, {"character", unitColumn(own, static_cast<int>(own.size()))}}}}},
                {"newText", " }"}};
    }

    // The lines are split again for every request; line may lie past the last line.
    struct Place {
        const LanguageServer::Document* document;
        std::vector<std::string> lines;
        int line, column;  // the column in bytes
    };

    // An unknown URI throws a json out_of_range error, which becomes invalid params for a request
    // and nothing for a notification.
    LanguageServer::Document& document(const json& params) {
        const std::string uri = stringAt(params.at("textDocument"), "uri");
        const auto found = s_.documents_.find(uri);
        if (found == s_.documents_.end()) {
            throw json::out_of_range::create(403, "the document " + uri + " is not open", &params);
        }
        return found->second;
    }

    // The file a texture or include statement names, found as the reader
    // finds it.
    static std::string namedFile(const Place& p, const WordAt& at) {
        // The document's own path is the base, so include and texture names resolve the way the
        // reader resolves them.
        return at.keyword == "texture" ? findTexture(p.document->path, at.word)
                                       : findInclude(p.document->path, at.word);
    }

    Place place(const json& params) {
        const LanguageServer::Document& d = document(params);
        const json& position = params.at("position");
        Place p{&d, linesOf(d.text), integerAt(position, "line"), integerAt(position, "character")};
        // Only an existing line has its column turned into bytes; otherwise the column stays in
        // units.
        if (p.line < static_cast<int>(p.lines.size()))
            p.column = byteColumn(p.lines[static_cast<size_t>(p.line)], p.column);
        return p;
    }

    // Recurses into the children; range and selectionRange are the same span.
    json symbolJson(const std::vector<std::string>& lines, const SceneSymbol& s) {
        json children = json::array();
        for (const SceneSymbol& c : s.children) children.push_back(symbolJson(lines, c));
        json r = range(lines, s.line, s.start, s.end);
        json symbol = {{"name", s.name}, {"kind", s.kind}, {"range", r}, {"selectionRange", r}, {"children", children}};
        if (!s.detail.empty()) symbol["detail"] = s.detail;
        return symbol;
    }

    // A reference to the server, so a Handlers must not outlive the server it was built for.
    LanguageServer& s_;
    LanguageServer::Clock::time_point now_;
};

LanguageServer::LanguageServer() {
    // The lambda captures this, so the destructor must clear it before the maps it reads are
    // destroyed.
    setUnsavedText([this](const std::string& path) -> const std::string* {
        const auto found = unsaved_.find(path);
        return found == unsaved_.end() ? nullptr : &found->second;
    });
}

LanguageServer::~LanguageServer() { setUnsavedText(nullptr); }

std::string LanguageServer::parseError(const std::string& problem) const {
    // No id can be known from bad input, so the error goes out with a null id.
    return errorReply(nullptr, parseErrorCode, "Parse error: " + problem);
}

std::vector<std::string> LanguageServer::handle(const std::string& content, Clock::time_point now) {
    json message;
    try {
        message = json::parse(content);
    } catch (const json::parse_error& e) {
        return {parseError(e.what())};
    }
    // Any JSON value that is not an object, such as a batch array, is refused as a whole.
    if (!message.is_object()) return {errorReply(nullptr, invalidRequest, "Invalid Request: not an object")};
    const bool isRequest = message.contains("id");
    const json id = isRequest ? message["id"] : json(nullptr);
    if (isRequest && !id.is_number_integer() && !id.is_string()) {
        return {errorReply(nullptr, invalidRequest, "Invalid Request: an id is a number or a string")};
    }
    if (!message.contains("method") || !message["method"].is_string()) {
        // A reply of the client's to a request of ours: none are made.
        if (isRequest && (message.contains("result") || message.contains("error"))) return {};
        return {errorReply(id, invalidRequest, "Invalid Request: no method")};
    }
    const std::string method = message["method"].get<std::string>();
    // Left out or null: no parameters.
    const json params = message.contains("params") && !message["params"].is_null() ? message["params"] : json::object();
    if (method == "exit") {
        // exit is taken even before initialize, and the status is 0 only after a shutdown request.
        exitStatus_ = shuttingDown_ ? 0 : 1;
        return {};
    }
    if (!initialized_ && method != "initialize") {
        // Before initialize a request gets -32002, while a notification is dropped without an
        // answer.
        if (isRequest) return {errorReply(id, serverNotInitialized, "the server is not initialized")};
        return {};
    }
    // After shutdown, requests are refused but notifications such as didClose are still handled.
    if (shuttingDown_ && isRequest) return {errorReply(id, invalidRequest, "the server is shutting down")};
    Handlers h(*this, now);
    try {
        // A params value that is not an object throws into the catch below like any other
        // malformed field.
        if (!params.is_object()) throw json::type_error::create(302, "params must be an object", &params);
        if (!isRequest) {
            if (method == "textDocument/didOpen") h.opened(params);
            if (method == "textDocument/didChange") h.changed(params);
            if (method == "textDocument/didSave") h.saved(params);
            // didClose is the only notification that produces messages: the clearing diagnostics.
            if (method == "textDocument/didClose") return h.closed(params);
            // Any other notification ($/cancelRequest, initialized, ...) asks nothing.
            return {};
        }
        if (method == "initialize") return {reply(id, h.initialize())};
        if (method == "shutdown") {
            shuttingDown_ = true;
            return {reply(id, nullptr)};
        }
        if (method == "textDocument/hover") return {reply(id, h.hover(params))};
        if (method == "textDocument/completion") return {reply(id, h.completion(params))};
        if (method == "textDocument/definition") return {reply(id, h.definition(params))};
        if (method == "textDocument/documentSymbol") return {reply(id, h.symbols(params))};
        if (method == "textDocument/codeAction") return {reply(id, h.codeActions(params))};
        return {errorReply(id, methodNotFound, "Method not found: " + method)};
    } catch (const json::exception& e) {
        if (!isRequest) return {};
        return {errorReply(id, invalidParams, std::string("Invalid params: ") + e.what())};
    }
}

std::vector<std::string> LanguageServer::publish(const std::string& uri, Document& document) {
    // The due time is cleared first so that the document is not read again until the next open,
    // change or save.
    document.due.reset();
    const std::vector<SceneDiagnostic> found = diagnoseScene(document.path, document.text);
    const std::vector<std::string> lines = linesOf(document.text);
    std::map<std::string, json> byUri;
    // The document's own URI always gets an entry, so its earlier diagnostics are replaced even
    // when none are found now.
    byUri[uri] = json::array();
    // Diagnostics name their file in printable form, so the document's own path is made printable
    // too before the comparison that tells its findings from those of its includes.
    const std::string shown = printable(document.path);
    for (const SceneDiagnostic& d : found) {
        const std::string target = d.file == shown ? uri : uriOfPath(d.file);
        // An included file's text is not at hand, so its diagnostic gets an empty range at
        // character 0 of the reported line.
        json diagnostic = {{"range", d.file == shown ? range(lines, d.line, d.start, d.end) : range({}, d.line, 0, 0)},
                           {"severity", static_cast<int>(d.severity)},
                           {"source", "glimmer"},
                           {"message", d.message}};
        byUri[target].push_back(diagnostic);
    }
    std::vector<std::string> out;
    std::set<std::string> now;
    for (auto& [target, diagnostics] : byUri) {
        now.insert(target);
        out.push_back(notification("textDocument/publishDiagnostics", {{"uri", target}, {"diagnostics", diagnostics}}));
    }
    // The files that had diagnostics last time and have none now.
    for (const std::string& before : document.published) {
        if (now.count(before) == 0) {
            out.push_back(
                notification("textDocument/publishDiagnostics", {{"uri", before}, {"diagnostics", json::array()}}));
        }
    }
    // The std::set gives the URIs in sorted order; next time they are compared against the URIs
    // found then.
    document.published.assign(now.begin(), now.end());
    return out;
}

std::vector<std::string> LanguageServer::publishDue(Clock::time_point now) {
    std::vector<std::string> out;
    for (auto& [uri, document] : documents_) {
        // Only documents whose due time has passed are read; the others wait for a later round.
        if (document.due && *document.due <= now) {
            for (std::string& m : publish(uri, document)) out.push_back(std::move(m));
        }
    }
    return out;
}

std::optional<LanguageServer::Clock::time_point> LanguageServer::nextDue() const {
    std::optional<Clock::time_point> next;
    // The earliest due time of all documents, or none when none is waiting; the caller can use it
    // as the wait before the next round.
    for (const auto& [uri, document] : documents_) {
        if (document.due && (!next || *document.due < *next)) next = document.due;
    }
    return next;
}
