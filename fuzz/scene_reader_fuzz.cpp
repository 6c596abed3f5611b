// Feeds arbitrary text to the scene reader, and checks on the same text that
// the scanner converts and stops exactly where the C library's fscanf does,
// and that reading it in parts gives what reading it whole gives.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/scanner.h"
#include "scene/scene_reader.h"
#include "scene/scene_tables.h"

namespace {

const char* const patterns[] = {"<%lf, %lf, %lf>, ",  "%lf %lf %lf", "%lf, %lf",    " <%lf %lf>",
                                "<%lf %lf %lf %lf> ", " { ",         "<%lf, %lf> ", "%lf"};

void compareWithLibrary(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const char* pattern = patterns[data[0] % (sizeof patterns / sizeof patterns[0])];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    double own[4] = {0, 0, 0, 0};
    double* out[4] = {&own[0], &own[1], &own[2], &own[3]};
    Scanner scanner(text.data(), text.size());
    const int stored = scanner.scan(pattern, out).stored;

    double lib[4] = {0, 0, 0, 0};
    std::FILE* f = fmemopen(text.data(), text.size(), "r");
    if (f == nullptr) return;
    const int n = std::fscanf(f, pattern, &lib[0], &lib[1], &lib[2], &lib[3]);
    const long position = std::ftell(f);
    std::fclose(f);

    bool same = stored == (n < 0 ? 0 : n) && position == static_cast<long>(scanner.position());
    for (int i = 0; i < 4; ++i) same = same && ((std::isnan(own[i]) && std::isnan(lib[i])) || own[i] == lib[i]);
    if (!same) {
        std::fprintf(stderr, "scanner and fscanf differ on pattern \"%s\"\n", pattern);
        std::abort();
    }
}

// Reading in parts, the later ones read ahead on helper threads, must give
// what reading on one thread gives.
void compareParts(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    resetSceneTables();
    const bool whole = readSceneText(text, size, "fuzz.scn");
    const std::string tables = sceneTablesAsBytes();
    resetSceneTables();
    const bool parts = readSceneText(text, size, "fuzz.scn", 3);
    if (parts != whole || sceneTablesAsBytes() != tables) {
        std::fprintf(stderr, "reading in parts differs from reading on one thread\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    compareWithLibrary(data, size);
    compareParts(data, size);
    return 0;
}
