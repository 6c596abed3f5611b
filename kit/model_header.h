#pragma once

#include <cstdint>
#include <string>

// What a model file's header (or its face lines) tells before the import
// library reads it, so the library never believes a promise the file's
// bytes cannot keep, and an oversized model is refused for the cost of a
// scan instead of an import.
struct ModelHeader {
    // Why the file must not be imported: it cannot be opened, or its PLY
    // header promises more vertices or faces than its bytes can hold (the
    // library would reserve memory for all of them). "" when nothing is
    // wrong that can be seen this early.
    std::string problem;
    // A PLY whose header comments name Blender, which writes PLY z-up.
    bool madeByBlender = false;
    // At least this many triangles (0 when the format says nothing early):
    // a PLY's faces, an STL's facets, an OBJ's faces split into triangles.
    // Counting stops once it passes `enough`.
    uint64_t triangles = 0;
};

ModelHeader readModelHeader(const std::string& file, uint64_t enough);
