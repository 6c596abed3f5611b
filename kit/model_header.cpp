#include "kit/model_header.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "util/file_contents.h"
#include "util/paths.h"

namespace {

// The bytes one PLY property takes at least: binary, its exact size; ascii,
// one digit and one separator per number.
size_t plyScalarBytes(const std::string& type, bool ascii) {
    if (ascii) return 2;
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
    if (type == "double" || type == "float64") return 8;
    return 4;  // int, uint, float and their sized names
}

void readPlyHeader(std::FILE* f, size_t fileSize, ModelHeader& header) {
    char line[1024];
    bool ascii = true;
    struct Element {
        std::string name;
        unsigned long long count = 0;
        size_t bytes = 0;  // at least, per element
    };
    std::vector<Element> elements;
    size_t headerBytes = 4;  // "ply\n", read by the caller
    bool ended = false;
    for (int lines = 0; lines < 10000 && std::fgets(line, sizeof line, f) != nullptr; ++lines) {
        headerBytes += std::strlen(line);
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "format") {
            std::string format;
            words >> format;
            ascii = format == "ascii";
        } else if (word == "comment" && std::strstr(line, "Blender") != nullptr) {
            // "Created by Blender 3.4.1", "Created in Blender version 4.1"
            header.madeByBlender = true;
        } else if (word == "element") {
            Element e;
            words >> e.name >> e.count;
            elements.push_back(e);
        } else if (word == "property" && !elements.empty()) {
            std::string type;
            words >> type;
            if (type == "list") {
                std::string countType;
                words >> countType;
                elements.back().bytes += plyScalarBytes(countType, ascii);  // an empty list at least
            } else {
                elements.back().bytes += plyScalarBytes(type, ascii);
            }
        } else if (word == "end_header") {
            ended = true;
            break;
        }
    }
    // A header cut short would keep the library waiting for the rest of it.
    if (!ended) {
        header.problem = "its header has no end_header line: the file is cut short (or not a PLY file)";
        return;
    }
    const double body = fileSize > headerBytes ? static_cast<double>(fileSize - headerBytes) : 0.0;
    double needed = 0;
    for (const Element& e : elements) {
        if (e.name == "face") header.triangles = e.count;
        needed += static_cast<double>(e.count) * static_cast<double>(e.bytes > 0 ? e.bytes : 1);
        if (needed > body) {
            header.problem = "its header promises " + std::to_string(e.count) + " " + e.name +
                             " elements, more than the " + std::to_string(static_cast<unsigned long long>(body)) +
                             " bytes after it can hold";
            return;
        }
    }
}

// Lines that begin (after blanks) with `word` and a blank, each worth what
// `worth` makes of the rest of its line; until the sum passes `enough`.
template <typename Worth>
uint64_t countLines(std::FILE* f, const char* word, uint64_t enough, const Worth& worth) {
    char line[4096];
    uint64_t sum = 0;
    bool lineStart = true;
    const size_t length = std::strlen(word);
    while (sum <= enough && std::fgets(line, sizeof line, f) != nullptr) {
        const bool whole = std::strchr(line, '\n') != nullptr;
        if (lineStart) {
            const char* p = line;
            while (*p == ' ' || *p == '\t') ++p;
            if (std::strncmp(p, word, length) == 0 && (p[length] == ' ' || p[length] == '\t')) {
                sum += worth(p + length);
            }
        }
        lineStart = whole;
    }
    return sum;
}

// An OBJ face of n corners is n − 2 triangles.
uint64_t objTriangles(const char* rest) {
    std::istringstream corners(rest);
    std::string corner;
    uint64_t n = 0;
    while (corners >> corner) ++n;
    return n >= 3 ? n - 2 : 0;
}

}  // namespace

ModelHeader readModelHeader(const std::string& file, uint64_t enough) {
    ModelHeader header;
    std::string problem;
    size_t size = 0;
    const int fd = openRegularFile(file.c_str(), problem, &size);
    if (fd < 0) {
        header.problem = problem;
        return header;
    }
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        close(fd);
        return header;
    }
    char magic[84] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, f);
    const std::string extension = lowerExtension(file);
    if (got >= 4 && std::memcmp(magic, "ply\n", 4) == 0) {
        std::fseek(f, 4, SEEK_SET);
        readPlyHeader(f, size, header);
    } else if (extension == "obj") {
        std::rewind(f);
        header.triangles = countLines(f, "f", enough, objTriangles);
    } else if (extension == "stl" && got == sizeof magic && std::memcmp(magic, "solid", 5) != 0) {
        // Binary: 80 bytes of header, the count, 50 bytes a facet.
        uint32_t facets = 0;
        std::memcpy(&facets, magic + 80, 4);
        if (size >= sizeof magic + uint64_t{50} * facets) header.triangles = facets;
    } else if (extension == "stl") {
        std::rewind(f);
        header.triangles = countLines(f, "facet", enough, [](const char*) { return uint64_t{1}; });
    }
    std::fclose(f);
    return header;
}
