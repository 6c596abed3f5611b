#pragma once

#include <assimp/IOSystem.hpp>
#include <cstddef>
#include <string>

// The files the import library may open: regular files only, opened without
// ever waiting, so neither a model nor a file it names (an OBJ's material
// library, a glTF's buffers) can be a pipe that blocks the import for ever
// or a device that never ends. Files are read, never written.
class RegularFilesOnly : public Assimp::IOSystem {
public:
    bool Exists(const char* file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override;
    void Close(Assimp::IOStream* stream) override;
};

// Checks what a model file's header promises against the file's size, before
// the import library believes it: a PLY header that claims more vertices or
// faces than its bytes can hold is refused (the library would reserve memory
// for all of them). Returns the reason, or "" when nothing is wrong that can
// be seen this early.
std::string headerProblem(const std::string& file);
