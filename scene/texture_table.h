#pragma once

#include <cstdint>

#include "math/color.h"

constexpr int maxTextures = 10;
constexpr int textureNameCapacity = 255;

// The texture images of a scene: up to ten slots, filled in order by the
// scene reader and kept for the whole run. The table owns the pixel buffers.
class TextureTable {
public:
    unsigned char* images[maxTextures] = {};
    int32_t widths[maxTextures] = {};
    int32_t heights[maxTextures] = {};
    char fileNames[maxTextures][textureNameCapacity] = {};
    int32_t count = 0;

    TextureTable() = default;
    TextureTable(const TextureTable&) = delete;
    TextureTable& operator=(const TextureTable&) = delete;
    virtual ~TextureTable();

    // Loads a bitmap into the next slot. The slot is used even when the file
    // is missing or unreadable (it then has no image); a null name gives an
    // empty slot too. With all slots used, reports it on standard error and
    // changes nothing.
    void load(const char* fileName);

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
