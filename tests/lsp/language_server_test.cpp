// The language server, spoken to as an editor does: a scripted exchange of
// messages, and malformed or hostile ones, each answered as the protocol
// says without bringing the server down.
#include "lsp/language_server.h"
#include "lsp/keyword_guide.h"
#include "lsp/message_reader.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/statements.h"
#include "test_support.h"

using json = nlohmann::json;

namespace {

// Each test gets one server, a fresh temporary directory and a fake clock, now_, that moves only
// when published() moves it, so debounced publishing is fully under the test's control. The scene
// file's name holds a space, so every URI built here also exercises path-to-URI conversion.
class ServerTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        uri_ = uriOfPath(dir_ + "/a scene.scn");
    }
    void TearDown() override { resetAll(); }
    // Sends a message and returns the replies, parsed.
    std::vector<json> send(const json& message) {
        std::vector<json> out;
        // handle takes one message's raw text plus the current time and returns zero or more reply
        // strings; json::parse throws on any reply that is not valid JSON, which fails the test.
        for (const std::string& m : server_.handle(message.dump(), now_)) out.push_back(json::parse(m));
        return out;
    }
    json request(const std::string& method, const json& params) {
        // Requests get ids 1, 2, 3 and so on, and each must draw exactly one reply.
        const std::vector<json> replies =
            send({{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", params}});
        EXPECT_EQ(replies.size(), 1u);
        // When no reply came, an empty json is returned; a caller's operator[] on it yields null
        // fields, so the size check above reports the failure instead of a crash.
        return replies.empty() ? json() : replies[0];
    }
    void notify(const std::string& method, const json& params) {
        // A notification must never be answered.
        EXPECT_TRUE(send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}).empty());
    }
    json at(int line, int character) {
        // Lines and characters are zero-based, as the protocol counts them.
        return {{"textDocument", {{"uri", uri_}}}, {"position", {{"line", line}, {"character", character}}}};
    }
    // The diagnostics published once the quiet time has passed, by URI.
    std::map<std::string, json> published() {
        // Moving the clock by exactly the quiet time makes every change sent before this call due;
        // a later notification for the same URI overwrites an earlier one in the map.
        now_ += LanguageServer::quiet;
        std::map<std::string, json> byUri;
        for (const std::string& m : server_.publishDue(now_)) {
            const json n = json::parse(m);
            byUri[n["params"]["uri"]] = n["params"]["diagnostics"];
        }
        return byUri;
    }
    void open(const std::string& text) {
        // The handshake must come first: the malformed-message test shows that a request sent
        // before initialize is refused with -32002.
        request("initialize", json::object());
        notify("initialized", json::object());
        notify("textDocument/didOpen",
               {{"textDocument", {{"uri", uri_}, {"languageId", "glintbox"}, {"version", 1}, {"text", text}}}});
    }
    LanguageServer server_;
    LanguageServer::Clock::time_point now_{};
    int id_ = 0;
    std::string dir_, uri_;
};

const std::string scene =
    "eye { 0 1 -5 }\n"
    "image { <-1 2 -4> <1 2 -4> <1 0 -4> <-1 0 -4> }\n"
    "light_position { 0 5 -5 }\n"
    "material { <1 0 0> <1 1 1> <0.2 0.7 0.3 10> 0 <1 1> }\n"
    "texture { wood.bmp }\n"
    "sphere { <0, 1, 0>, 1 }\n"
    "include { parts.inc }\n"
    "triangle { <0, 0, 0>,\n"
    "    <1, 0, 0>, <0, 1, 0> }\n";

TEST_F(ServerTest, AnEditorsSession) {
    writeFile(dir_ + "/parts.inc", "cone { <0, 0, 3>, 1, 2 }\n");
    writeFile(dir_ + "/wood.bmp", readFile(sourcePath("examples/textures/tiles.bmp")));
    open(scene + "spehre { <0, 0, 0>, 1 }\n");
    // At once on opening: the misspelled keyword, at its word, as an error.
    auto diagnostics = published();
    ASSERT_EQ(diagnostics.count(uri_), 1u);
    ASSERT_EQ(diagnostics[uri_].size(), 1u) << diagnostics[uri_];
    const json d = diagnostics[uri_][0];
    EXPECT_EQ(d["severity"], 1);
    // The end character is exclusive, so 0 to 6 covers the six letters of "spehre".
    EXPECT_EQ(d["range"], json::parse(R"({"start":{"line":9,"character":0},"end":{"line":9,"character":6}})"));
    EXPECT_EQ(d["message"], "unrecognized keyword 'spehre': reading stops here; did you mean 'sphere'?");
    // Its quick fix.
    const json actions = request(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", uri_}}}, {"range", d["range"]}, {"context", {{"diagnostics", json::array({d})}}}});
    ASSERT_EQ(actions["result"].size(), 1u);
    EXPECT_EQ(actions["result"][0]["edit"]["changes"][uri_][0]["newText"], "sphere");

    // A change is read once the typing has paused; an include open in the
    // editor is read as the editor holds it.
    const std::string included = uriOfPath(dir_ + "/parts.inc");
    notify("textDocument/didOpen", {{"textDocument",
                                     {{"uri", included},
                                      {"languageId", "glintbox"},
                                      {"version", 1},
                                      {"text", "cone { <0, 0, 3>, 1, 2 }\ncylindre\n"}}}});
    EXPECT_EQ(published()[included].size(), 1u);
    notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri_}, {"version", 2}}}, {"contentChanges", json::array({{{"text", scene}}})}});
    // With the clock unmoved since the change, nothing is due yet; the next published() call moves
    // past the quiet time.
    EXPECT_TRUE(server_.publishDue(now_).empty());
    diagnostics = published();
    EXPECT_EQ(diagnostics[uri_].size(), 0u) << diagnostics[uri_];
    ASSERT_EQ(diagnostics[included].size(), 1u);
    EXPECT_EQ(diagnostics[included][0]["range"]["start"]["line"], 1);
    EXPECT_NE(diagnostics[included][0]["message"].get<std::string>().find("'cylindre'"), std::string::npos);

    // Hover: a keyword's form and meaning from the guide, a number's role, a
    // texture's size and format, on the brace-less and spread forms too.
    struct Hover {
        int line, character;
        std::string says;
    };
    const Hover hovers[] = {
        {0, 1, "**eye** `eye { x y z }`\n\nthe point the camera looks from"},
        {3, 40, "**shininess** of `material`"},
        {3, 47, "**refraction index inside** of `material`"},
        {5, 21, "**radius** of `sphere`"},
        {8, 16, "**corner 2 x** of `triangle`"},
        {4, 12, "`wood.bmp`: 64 × 64 pixels, BMP"},
        {6, 12, "`parts.inc`: the statements of " + dir_ + "/parts.inc"},
    };
    for (const Hover& h : hovers) {
        SCOPED_TRACE(h.says);
        const json r = request("textDocument/hover", at(h.line, h.character));
        ASSERT_TRUE(r["result"].is_object()) << r;
        EXPECT_EQ(r["result"]["contents"]["value"], h.says);
    }
    EXPECT_TRUE(request("textDocument/hover", at(0, 5))["result"].is_null());  // the brace

    // Completion: keywords with their forms to fill in, at a statement's start.
    const json keywords = request("textDocument/completion", at(9, 0))["result"];
    std::vector<std::string> labels;
    for (const json& item : keywords) labels.push_back(item["label"]);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "light_position"), labels.end());
    for (const json& item : keywords) {
        if (item["label"] == "sphere") {
            // In snippet syntax a bare "}" is special, so the closing brace is escaped; the C++
            // literal "\\}" yields \}.
            EXPECT_EQ(item["insertText"], "sphere { <${1:x}, ${2:y}, ${3:z}>, ${4:radius} \\}");
        }
    }
    // Definition: the included file.
    const json definition = request("textDocument/definition", at(6, 13))["result"];
    EXPECT_EQ(definition["uri"], uriOfPath(dir_ + "/parts.inc"));
    // The outline: the camera, the light, the material with its primitives.
    const json symbols = request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri_}}}})["result"];
    std::string outline;
    for (const json& s : symbols) {
        outline += s["name"].get<std::string>() + "(";
        for (const json& c : s["children"]) outline += c["name"].get<std::string>() + " ";
        outline += ") ";
    }
    // Primitives nest under the material that precedes them, while texture and include stay
    // top-level in file order; the cone inside the include does not appear.
    EXPECT_EQ(outline, "eye() image() light_position() material 1(sphere triangle ) texture() include() ");

    // Closing clears what was published for it.
    const std::vector<json> cleared = send(
        {{"jsonrpc", "2.0"}, {"method", "textDocument/didClose"}, {"params", {{"textDocument", {{"uri", uri_}}}}}});
    // The loop passes trivially if didClose publishes nothing; whatever it does send must carry an
    // empty list.
    for (const json& c : cleared) EXPECT_TRUE(c["params"]["diagnostics"].empty());
    EXPECT_TRUE(request("shutdown", nullptr)["result"].is_null());
    notify("exit", json::object());
    // A shutdown followed by exit gives status 0; the malformed-message test shows that exit
    // without shutdown gives 1.
    EXPECT_EQ(server_.exitStatus(), 0);
}

TEST_F(ServerTest, CompletionOfOptionsAndFiles) {
    writeFile(dir_ + "/one.inc", "");
    writeFile(dir_ + "/stone.png", "");
    writeFile(dir_ + "/notes.txt", "");
    // Each line is an unfinished "keyword { " of ten characters, so character 10 is its end.
    open("options { \ninclude { \ntexture { \n");
    auto labels = [&](int line, int character) {
        std::string all;
        const json items = request("textDocument/completion", at(line, character))["result"];
        for (const json& item : items) {
            all += item["label"].get<std::string>() + " ";
        }
        return all;
    };
    // The expected labels come in the order shown, which is the order they are concatenated.
    EXPECT_EQ(labels(0, 10), "smooth bounded_shadows closed_edges ");
    // Only the .inc file is offered for include and only the image for texture; notes.txt is
    // offered for neither.
    EXPECT_EQ(labels(1, 10), "one.inc ");
    EXPECT_EQ(labels(2, 10), "stone.png ");
}

// The brace-less forms the reader takes are understood too, and a closing
// brace alone on its line is put back at the end of its statement's line.
TEST_F(ServerTest, BracelessFormsAndALoneBrace) {
    writeFile(dir_ + "/parts.inc", "");
    writeFile(dir_ + "/wood.bmp", readFile(sourcePath("examples/textures/tiles.bmp")));
    open(
        "include parts.inc\ntexture wood.bmp\nsphere <0, 1, 0>, 2\nmaterial { <1 0 0> <1 1 1> <0.2 0.7 0.3 10> 0 <1 "
        "1>\n\n  }\n");
    EXPECT_EQ(request("textDocument/definition", at(0, 9))["result"]["uri"], uriOfPath(dir_ + "/parts.inc"));
    EXPECT_EQ(request("textDocument/hover", at(1, 9))["result"]["contents"]["value"],
              "`wood.bmp`: 64 × 64 pixels, BMP");
    EXPECT_EQ(request("textDocument/hover", at(2, 18))["result"]["contents"]["value"], "**radius** of `sphere`");
    json brace;
    const json diagnostics = published()[uri_];
    for (const json& d : diagnostics) {
        // rfind with position 0 matches only at the start, so this is a prefix test.
        if (d["message"].get<std::string>().rfind("unrecognized keyword '}'", 0) == 0) brace = d;
    }
    ASSERT_TRUE(brace.is_object());
    EXPECT_EQ(brace["range"]["start"]["line"], 5) << brace;
    const json fix =
        request("textDocument/codeAction", {{"textDocument", {{"uri", uri_}}},
                                            {"range", brace["range"]},
                                            {"context", {{"diagnostics", json::array({brace})}}}})["result"];
    ASSERT_EQ(fix.size(), 1u) << fix;
    EXPECT_EQ(
        fix[0]["edit"]["changes"][uri_][0],
        json::parse(R"({"newText":" }","range":{"start":{"line":3,"character":51},"end":{"line":5,"character":3}}})"));
}

// Malformed and hostile messages: each answered with the protocol's error,
// or ignored when it is a notification; the server goes on.
TEST_F(ServerTest, MalformedMessagesAreAnswered) {
    // The cases run in order against one server, so only the first one meets an uninitialized
    // server; the second initializes it for all the rest.
    struct Case {
        std::string content;
        int code;  // 0: no reply
    };
    // The codes are the JSON-RPC and LSP ones: -32700 parse error, -32600 invalid request, -32601
    // method not found, -32602 invalid params, -32002 server not initialized. Notifications with
    // bad params and a reply sent by the client must draw no reply at all.
    const Case cases[] = {
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"textDocument/hover\"}", -32002},  // before initialize
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{}}", 0},
        {"not json", -32700},
        {"{\"unterminated\": ", -32700},
        {"[1, 2]", -32600},
        {"42", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":{\"a\":1},\"method\":\"shutdown\"}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":3}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":7}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"workspace/unknown\",\"params\":{}}", -32601},
        {"{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"textDocument/hover\",\"params\":[]}", -32602},
        {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":5}}}",
         -32602},
        {"{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":"
         "\"file:///nowhere.scn\"},\"position\":{\"line\":0,\"character\":0}}}",
         -32602},
        {"{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"textDocument/completion\",\"params\":{\"textDocument\":{\"uri\":"
         "\"file:///nowhere.scn\"},\"position\":{\"line\":-1,\"character\":1e300}}}",
         -32602},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":7}}", 0},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didChange\",\"params\":{\"textDocument\":{\"uri\":\"x\"}}}",
         0},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"$/cancelRequest\",\"params\":{\"id\":1}}", 0},
        {"{\"jsonrpc\":\"2.0\",\"id\":10,\"result\":null}", 0},  // a reply to the client's own question
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const std::vector<std::string> replies = server_.handle(c.content, now_);
        if (c.code == 0) {
            // The initialize case is answered even though its code is 0, so it is exempt from the
            // empty check; no other code-0 case contains "initialize".
            if (c.content.find("initialize") == std::string::npos) {
                EXPECT_TRUE(replies.empty());
            }
            continue;
        }
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(json::parse(replies[0])["error"]["code"], c.code) << replies[0];
    }
    // Still serving; exit without shutdown ends with 1.
    EXPECT_TRUE(request("shutdown", nullptr)["result"].is_null());
    // A second shutdown after the first is refused as an invalid request.
    EXPECT_EQ(json::parse(
                  server_.handle("{\"jsonrpc\":\"2.0\",\"id\":11,\"method\":\"shutdown\"}", now_)[0])["error"]["code"],
              -32600);
    // A fresh server that never saw shutdown exits with status 1.
    LanguageServer other;
    other.handle("{\"jsonrpc\":\"2.0\",\"method\":\"exit\"}", now_);
    EXPECT_EQ(other.exitStatus(), 1);
}

// The framing: messages split anywhere, headers in any case, and refusals of
// what cannot be a message (no length, a wrong one, one past the limit)
// after which reading goes on.
TEST(MessageReader, FramesAndRefusals) {
    // The reader takes bodies of up to 100 bytes. Feeding the stream one byte at a time tries
    // every split point, and next is drained after each byte until it returns none. A lower-case
    // header name is accepted and other headers are ignored. The 1000-byte body past the limit is
    // skipped, so the "[]" after it still arrives.
    MessageReader reader(100);
    std::string content, problem;
    const std::string stream = framedMessage("{\"a\":1}") + "content-length: 2\r\nContent-Type: x\r\n\r\n{}" +
                               "Content-Type: x\r\n\r\n" + "Content-Length: 12x\r\n\r\n" +
                               "Content-Length: 1000\r\n\r\n" + std::string(1000, 'z') + framedMessage("[]");
    std::vector<std::string> seen;
    for (char c : stream) {
        reader.feed(&c, 1);
        for (MessageReader::Next n; (n = reader.next(content, problem)) != MessageReader::Next::none;) {
            seen.push_back(n == MessageReader::Next::message ? "message " + content : "refused: " + problem);
        }
    }
    const std::vector<std::string> expected = {
        "message {\"a\":1}",
        "message {}",
        "refused: a message without a Content-Length header",
        "refused: a Content-Length that is not a number",
        "refused: a message of 1000 bytes, more than the 100 taken",
        "message []",
    };
    EXPECT_EQ(seen, expected);
    MessageReader endless(100);
    const std::string junk(5000, 'h');
    // 5000 bytes arrive in one feed with no blank line to end the headers; once the header block
    // passes 4096 bytes it is refused as malformed.
    endless.feed(junk.data(), junk.size());
    EXPECT_EQ(endless.next(content, problem), MessageReader::Next::malformed);
    EXPECT_EQ(problem, "a header block longer than 4096 bytes");
}

// The guide built in has a row for every keyword the reader knows, and the
// syntax files and the page's editor colour the same words.
TEST(KeywordGuide, EveryKeywordEverywhere) {
    // Every keyword must have an entry, and the guide's row count must equal the keyword count, so
    // the guide holds no extra rows.
    std::vector<std::string> keywords;
    for (std::string_view k : allKeywords()) {
        keywords.emplace_back(k);
        EXPECT_NE(keywordEntry(std::string(k)), nullptr) << k;
    }
    EXPECT_EQ(keywordGuide().size(), keywords.size());
    const std::string grammar = readFile(sourcePath("editors/glintbox.tmLanguage.json"));
    const std::string vim = readFile(sourcePath("editors/vim/syntax/glintbox.vim"));
    const std::string page = readFile(sourcePath("web/page/editor.js"));
    for (const std::string& k : keywords) {
        // These two are skipped in the file checks below.
        if (k == "#" || k == "/*") continue;
        // In the grammar a keyword must be followed by "|" or ")", as an alternative in a pattern
        // group; in Vim's file it must be preceded by a space; in the page's editor any occurrence
        // counts.
        EXPECT_TRUE(grammar.find(k + "|") != std::string::npos || grammar.find(k + ")") != std::string::npos)
            << k << " in the TextMate grammar";
        EXPECT_NE(vim.find(" " + k), std::string::npos) << k << " in Vim's syntax file";
        EXPECT_NE(page.find(k), std::string::npos) << k << " in the page's editor";
    }
}

}  // namespace
