#pragma once

#include <assimp/IOSystem.hpp>
#include <string>
#include <vector>

// The files the import library may open: regular files only, opened without
// ever waiting, so neither a model nor a file it names (an OBJ's material
// library, a glTF's buffers) can be a pipe that blocks the import for ever
// or a device that never ends; and, unless told otherwise, only files in the
// model's own folder or below (links followed), so converting someone's
// model cannot read a file of yours into the scene it makes. Files are read,
// never written.
class RegularFilesOnly : public Assimp::IOSystem {
public:
    // `modelFile`'s folder bounds what may be read, unless `anywhere`.
    RegularFilesOnly(const std::string& modelFile, bool anywhere);

    bool Exists(const char* file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override;
    void Close(Assimp::IOStream* stream) override;

    // The files not read, in the order they were asked for: "missing\tNAME"
    // for one that is not there, "outside\tNAME\tREAL PATH" for one that
    // lies outside the folder.
    const std::vector<std::string>& refused() const { return refused_; }

private:
    // Whether `file` may be read; `target` is its real path.
    bool allowed(const char* file, std::string& target) const;

    std::string folder_;  // a real path, "" when anywhere
    mutable std::vector<std::string> refused_;
};
