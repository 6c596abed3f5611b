// Feeds arbitrary text to the scene reader, and checks on the same text that
// the scanner converts and stops exactly where the C library's fscanf does,
// and that reading it in parts gives what reading it whole gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/scene_reader.h"
#include "scene/scene_tables.h"
#include "tests/scan_comparison.h"

namespace {

void compareWithLibrary(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const char* pattern = statementPatterns[data[0] % statementPatternCount];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (const std::string difference = scanDifference(pattern, text); !difference.empty()) {
        std::fprintf(stderr, "scanner and fscanf differ on pattern \"%s\": %s\n", pattern, difference.c_str());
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
