#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "math/color.h"

constexpr int maxTextures = 10;
constexpr int textureNameCapacity = 255;
// All textures of a scene together may take this much memory: their decoded
// pixels, and a small read buffer while a file is decoded.
constexpr size_t defaultTextureMemoryBudget = size_t{1} << 30;

// How loading one texture went.
struct TextureLoad {
    bool loaded = false;     // the slot holds an image
    bool tableFull = false;  // every slot was in use: nothing changed
    bool stopped = false;    // the decoding was asked to stop: the render is moot
    std::string problem;     // why the slot holds no image, in words
    std::string warning;     // loaded, but not all of it as stored, in words
};

// The texture images of a scene: up to ten slots, filled in order by the
// scene reader and kept for the whole run. The table owns the pixel buffers.
class TextureTable {
public:
    unsigned char* images[maxTextures] = {};
    int32_t widths[maxTextures] = {};
    int32_t heights[maxTextures] = {};
    char fileNames[maxTextures][textureNameCapacity] = {};
    int32_t count = 0;
    // What load may use; tests lower it.
    size_t memoryBudget = defaultTextureMemoryBudget;

    TextureTable() = default;
    TextureTable(const TextureTable&) = delete;
    TextureTable& operator=(const TextureTable&) = delete;
    virtual ~TextureTable();

    // Loads a bitmap into the next slot. The slot is used even when the file
    // is missing or unusable (it then has no image); a null name gives an
    // empty slot too. A missing or unreadable file is silent; the decoder
    // reports any other failure on standard error. With all slots used,
    // reports it on standard error and changes nothing. Returns what
    // happened, for the caller's own diagnostic.
    TextureLoad load(const char* fileName);

    // Bytes of decoded pixels the table holds.
    size_t bytesInUse() const;

    // Whether `slot` names a slot that holds an image.
    bool hasImage(int32_t slot) const;

    // The texel under texture coordinates (u, v): u runs left to right, v
    // bottom to top, and both repeat outside 0..1.
    Color lookup(int32_t slot, double u, double v) const;

    // The pixel at (column, row), each wrapped into the image; row 0 is the
    // bottom row. Black for a slot without an image.
    Color texel(int32_t slot, int32_t column, int32_t row) const;

    // Frees every image and empties the table.
    void clear();
};

extern TextureTable textures;
