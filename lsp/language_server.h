#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The scene format's language server, without its input and output: each
// message in gives the messages out (replies, and diagnostics once a
// document has been quiet for a while). The reading loop (main.cpp) feeds
// it and writes what it gives.
class LanguageServer {
public:
    using Clock = std::chrono::steady_clock;

    // How long a document must stay unchanged before it is read again.
    static constexpr std::chrono::milliseconds quiet{250};
    // The largest document taken.
    static constexpr size_t maxDocumentBytes = size_t{64} << 20;

    LanguageServer();
    ~LanguageServer();

    // One message's content (JSON text); the contents of the messages to
    // send back, in order.
    std::vector<std::string> handle(const std::string& content, Clock::time_point now);

    // The diagnostics of every document quiet since `now` − quiet.
    std::vector<std::string> publishDue(Clock::time_point now);

    // When the next document is due, if one is waiting.
    std::optional<Clock::time_point> nextDue() const;

    // A framing problem of the input, answered as the protocol says.
    std::string parseError(const std::string& problem) const;

    // Set by exit: the status to end with (0 after shutdown, else 1).
    std::optional<int> exitStatus() const { return exitStatus_; }

private:
    struct Document {
        std::string path;  // the file the URI names
        std::string text;
        std::optional<Clock::time_point> due;
        std::vector<std::string> published;  // the URIs given diagnostics last time
    };
    std::vector<std::string> publish(const std::string& uri, Document& document);

    bool initialized_ = false;
    bool shuttingDown_ = false;
    std::optional<int> exitStatus_;
    std::map<std::string, Document> documents_;
    // What the files open in the editor hold, by path (for the includes).
    std::map<std::string, std::string> unsaved_;

    friend class Handlers;
};

// file:///a/b%20c.scn ↔ /a/b c.scn.
std::string pathOfUri(const std::string& uri);
std::string uriOfPath(const std::string& path);
