// glimmer-lsp: the scene format's language server, speaking the Language
// Server Protocol on standard input and output. Nothing else is written to
// standard output; the floors print nothing, and the server installs no
// reporter but its own collector while a scene is read.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "lsp/language_server.h"
#include "lsp/message_reader.h"
#include "util/write_all.h"

namespace {

bool send(const std::vector<std::string>& messages) {
    for (const std::string& m : messages) {
        const std::string framed = framedMessage(m);
        if (!writeAll(STDOUT_FILENO, framed.data(), framed.size())) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version" || a == "-V") {
            std::printf("glimmer-lsp (Glintbox) " GLINTBOX_VERSION "\n");
            return 0;
        }
        if (a == "--help" || a == "-h") {
            std::printf(
                "usage: glimmer-lsp [--stdio]\n"
                "The scene format's language server: an editor starts it and speaks the Language\n"
                "Server Protocol with it on standard input and output. Diagnostics as you type,\n"
                "keywords and numbers explained on hover, completion, go to an include or a\n"
                "texture, an outline, quick fixes. Setting it up in Neovim, VS Code, Emacs and\n"
                "Helix: PREFIX/share/doc/glintbox/editors.md.\n");
            return 0;
        }
        if (a != "--stdio") {
            std::fprintf(stderr, "glimmer-lsp: unknown option '%s'; glimmer-lsp --help\n", argv[i]);
            return 2;
        }
    }
    LanguageServer server;
    MessageReader reader(LanguageServer::maxDocumentBytes + (size_t{1} << 20));
    char buffer[65536];
    for (;;) {
        // Wait for input, or until a document is due for its diagnostics.
        int timeout = -1;
        if (const auto due = server.nextDue()) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(*due - LanguageServer::Clock::now());
            timeout = static_cast<int>(std::max<long long>(0, wait.count()));
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, timeout);
        if (ready < 0 && errno != EINTR) return 1;
        if (ready > 0) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // The input closed: the editor has gone.
            if (n <= 0) return server.exitStatus().value_or(1);
            reader.feed(buffer, static_cast<size_t>(n));
            std::string content, problem;
            for (MessageReader::Next next; (next = reader.next(content, problem)) != MessageReader::Next::none;) {
                const bool sent = next == MessageReader::Next::message
                                      ? send(server.handle(content, LanguageServer::Clock::now()))
                                      : send({server.parseError(problem)});
                if (!sent) return 1;
                if (server.exitStatus()) return *server.exitStatus();
            }
        }
        if (!send(server.publishDue(LanguageServer::Clock::now()))) return 1;
    }
}
