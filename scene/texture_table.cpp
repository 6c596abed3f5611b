/*
 * Keeps a scene's texture images in a fixed table of slots. load claims the next slot, checks the
 * file with stat and access, and decodes it through readBitmap within what is left of
 * memoryBudget. On success the table takes the decoded pixel buffer, which clear later frees.
 * lookup turns texture coordinates into a column and row, and texel reads the three bytes stored
 * for that pixel. Both return opaque black for a slot with no image.
 */
#include "scene/texture_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scene/bitmap.h"
#include "util/report.h"

TextureTable textures;

TextureTable::~TextureTable() { clear(); }

void TextureTable::clear() {
    // Every slot is reset, not just the first count, so std::free is also given null for slots
    // never filled, which it accepts.
    for (int i = 0; i < maxTextures; ++i) {
        std::free(images[i]);
        images[i] = nullptr;
        widths[i] = 0;
        heights[i] = 0;
        fileNames[i][0] = '\0';
    }
    count = 0;
}

TextureLoad TextureTable::load(const char* fileName) {
    TextureLoad result;
    if (count == maxTextures) {
        reportNote("Error, too many textures");
        result.tableFull = true;
        result.problem = "all " + std::to_string(maxTextures) + " texture slots are in use";
        return result;
    }
    // The slot is claimed before any check, so a failed load still uses it up and the next load
    // goes to the following slot.
    const int slot = count++;
    images[slot] = nullptr;
    if (fileName == nullptr) {
        result.problem = "no file name";
        return result;
    }
    // snprintf cuts a name longer than textureNameCapacity − 1 characters and always ends it with
    // a terminator.
    std::snprintf(fileNames[slot], textureNameCapacity, "%s", fileName);
    // A file that is missing or unreadable leaves the slot empty without the
    // decoder's word. Anything else goes to the decoder, which reports what
    // it cannot use (and refuses pipes and devices rather than block on them).
    struct stat info;
    // A file that is not regular goes on to the decoder even if unreadable; errno then holds the
    // error of stat or access for the message.
    if (stat(fileName, &info) != 0 || (S_ISREG(info.st_mode) && access(fileName, R_OK) != 0)) {
        result.problem = std::strerror(errno);
        return result;
    }
    // The decoder gets what remains after the images already held: with the 1 GiB default and one
    // 1000×1000 image loaded (3,000,000 bytes), it may use 1073741824 − 3000000 bytes. If used
    // exceeds the budget it gets 0, not a wrapped-around size.
    const size_t used = bytesInUse();
    Bitmap bitmap;
    const DecodeResult decoded = readBitmap(fileName, bitmap, memoryBudget > used ? memoryBudget - used : 0);
    if (decoded.status != BitmapStatus::ok) {
        result.stopped = decoded.status == BitmapStatus::stopped;
        result.problem = decoded.reason;
        return result;
    }
    result.warning = decoded.warning;
    images[slot] = bitmap.pixels;
    widths[slot] = bitmap.width;
    heights[slot] = bitmap.height;
    result.loaded = true;
    return result;
}

size_t TextureTable::bytesInUse() const {
    size_t bytes = 0;
    // Three bytes per pixel, the 8-bit RGB layout that texel reads.
    for (int i = 0; i < count; ++i) {
        if (images[i] != nullptr) bytes += static_cast<size_t>(widths[i]) * static_cast<size_t>(heights[i]) * 3;
    }
    return bytes;
}

bool TextureTable::hasImage(int32_t slot) const { return slot >= 0 && slot < maxTextures && images[slot] != nullptr; }

namespace {

// trunc(size × coordinate) reduced into 0..size-1, wrapping negative values
// from below as positive ones wrap from above. Not-a-number maps to 0.
int32_t wrappedIndex(int32_t size, double coordinate) {
    // Example: size 4 and coordinate −0.3 give trunc(−1.2) = −1, which fmod keeps and adding 4
    // turns into 3; coordinate 1.3 gives 5, and fmod gives 1. A NaN or infinite product fails
    // isfinite and gives 0.
    double index = std::trunc(size * coordinate);
    if (!std::isfinite(index)) return 0;
    index = std::fmod(index, static_cast<double>(size));
    if (index < 0) index += size;
    return static_cast<int32_t>(index);
}

int32_t wrap(int32_t value, int32_t size) {
    // In C++ the % of a negative value is negative or zero, so adding size brings it into
    // 0..size−1: wrap(−1, 4) is 3.
    const int32_t m = value % size;
    return m < 0 ? m + size : m;
}

}  // namespace

Color TextureTable::lookup(int32_t slot, double u, double v) const {
    if (!hasImage(slot)) return Color(0.0, 0.0, 0.0, 1.0);
    const int32_t row = wrappedIndex(heights[slot], v);
    const int32_t column = wrappedIndex(widths[slot], u);
    return texel(slot, column, row);
}

Color TextureTable::texel(int32_t slot, int32_t column, int32_t row) const {
    if (!hasImage(slot)) return Color(0.0, 0.0, 0.0, 1.0);
    column = wrap(column, widths[slot]);
    row = wrap(row, heights[slot]);
    // Rows follow one another, width × 3 bytes each with no padding. The offset is computed in
    // size_t so that a large image does not overflow int32_t.
    const unsigned char* p = images[slot] + 3 * (static_cast<size_t>(row) * widths[slot] + column);
    return Color(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, 1.0);
}
