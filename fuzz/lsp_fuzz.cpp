// Any bytes as the language server's input: framed into messages (split
// where the fuzzer splits them), each handled, the documents then read for
// their diagnostics. Nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lsp/language_server.h"
#include "lsp/message_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LanguageServer server;
    MessageReader reader(size_t{1} << 16);
    LanguageServer::Clock::time_point now{};
    // The first byte chooses where the input is cut into reads.
    const size_t step = size > 0 ? 1 + data[0] % 64 : 1;
    std::string content, problem;
    for (size_t at = size > 0 ? 1 : 0; at < size; at += step) {
        reader.feed(reinterpret_cast<const char*>(data) + at, std::min(step, size - at));
        for (MessageReader::Next n; (n = reader.next(content, problem)) != MessageReader::Next::none;) {
            if (n == MessageReader::Next::message) server.handle(content, now);
            if (server.exitStatus()) return 0;
        }
        now += LanguageServer::quiet;
        server.publishDue(now);
    }
    return 0;
}
