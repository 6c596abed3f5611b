/*
 * Decodes texture files into a packed buffer of 3 bytes per pixel: BMP/DIB data, with or without
 * its 14-byte file header, is decoded here, while PNG and JPEG are recognised by their first bytes
 * and passed to their own decoders. A bitmap is read through an Input, either memory or a file
 * read by pread through a buffer of at most 64 KiB. parseLayout reads and checks the headers,
 * masks and colour table into a Layout. decode then allocates zeroed pixels within the caller's
 * byte budget and hands them to decodeUncompressed or decodeRunLength. readBitmap opens the file,
 * picks the path by signature and reports every failure except a stop.
 */
#include "scene/bitmap.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "scene/texture_decoders.h"
#include "util/file_contents.h"
#include "util/printable.h"
#include "util/report.h"
#include "util/work_stop.h"

namespace {

// The file header comes before the bitmap header only when the data starts with "BM"; its bytes 10
// to 13 give the offset of the pixel data.
constexpr uint32_t fileHeaderSize = 14;
constexpr uint32_t infoHeaderSize = 40;
constexpr uint32_t coreHeaderSize = 12;
// Compression codes as stored in the 40-byte and newer headers; the 12-byte header has no such
// field, so its images stay compressionNone.
constexpr uint32_t compressionNone = 0;
constexpr uint32_t compressionRle8 = 1;
constexpr uint32_t compressionRle4 = 2;
constexpr uint32_t compressionBitFields = 3;
// The newer header forms: the 40-byte one followed by the colour masks (in
// the header itself) and colour-space data, which is not applied.
constexpr uint32_t v4HeaderSize = 108;
constexpr uint32_t v5HeaderSize = 124;
// Where the masks of a bit-field bitmap stand in those forms.
constexpr uint32_t headerMasksOffset = 40;

// Little-endian reads, the order in which every multi-byte field of the format is stored; each
// caller has 2 or 4 readable bytes at p.
uint16_t readU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct Rgb {
    unsigned char r = 0, g = 0, b = 0;
};

// One colour channel described by a bit mask: where it sits and how many
// values it has, so it can be stretched to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maxValue = 0;

    // Finds the mask's lowest set bit. A zero mask keeps shift and maxValue at 0, so its channel
    // always expands to 0. Example: 0x03E0 gives shift 5 and maxValue 31.
    explicit Channel(uint32_t m) : mask(m) {
        if (mask == 0) return;
        while (((mask >> shift) & 1u) == 0) ++shift;
        maxValue = mask >> shift;
    }
    unsigned char expand(uint32_t pixel) const {
        if (maxValue == 0) return 0;
        const uint64_t v = (pixel & mask) >> shift;
        // Rounds to the nearest of 0..255. With maxValue 31, a field of 31 gives (7905 + 15) / 31
        // = 255 and a field of 16 gives (4080 + 15) / 31 = 132. The 64-bit product keeps v · 255
        // from overflowing for wide masks.
        return static_cast<unsigned char>((v * 255 + maxValue / 2) / maxValue);
    }
};

// The parsed description of a bitmap: what the headers say, checked against
// the file's size.
struct Layout {
    int32_t width = 0;
    int32_t height = 0;  // always positive here
    // Set from a negative header height, after which height is made positive. The file's first row
    // then lands in the output's last row.
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = compressionNone;
    // Filled only for images of 8 bits or fewer. Its length bounds every palette index, and it can
    // be shorter than 2^bits when the header gives a used-colour count.
    std::vector<Rgb> palette;
    // Red, green and blue masks, read only by 16- and 32-bit images.
    uint32_t masks[3] = {0, 0, 0};
    // Byte offset of the first pixel row; parseLayout returns ok only when this is no more than
    // the input's size.
    size_t pixelOffset = 0;
};

// Where the bytes of a bitmap come from: memory, or a file read piece by
// piece (so a texture costs its pixels and a small buffer, and a file cut
// short while it is read reads as truncated rather than faulting).
class Input {
public:
    virtual ~Input() = default;
    virtual size_t size() const = 0;
    // Copies n bytes from `offset`; false when the input ends before.
    virtual bool read(size_t offset, size_t n, unsigned char* out) = 0;
};

class MemoryInput : public Input {
public:
    MemoryInput(const unsigned char* data, size_t size) : data_(data), size_(size) {}
    size_t size() const override { return size_; }
    bool read(size_t offset, size_t n, unsigned char* out) override {
        // Tests offset first and then n against what remains, so offset + n is never formed and
        // cannot overflow.
        if (offset > size_ || n > size_ - offset) return false;
        if (n > 0) std::memcpy(out, data_ + offset, n);
        return true;
    }

private:
    const unsigned char* data_;
    size_t size_;
};

// A regular file, read through a buffer of its own.
class FileInput : public Input {
public:
    // The descriptor is not closed here; readBitmap closes it once decoding has finished.
    FileInput(int fd, size_t size) : fd_(fd), size_(size), buffer_(bufferFor(size)) {}

    // The buffer a file of this size is read through.
    static size_t bufferFor(size_t size) { return std::min(size, largestBuffer); }
    size_t size() const override { return size_; }
    // Serves reads from a window of the file that begins at start_. A read outside the window
    // refills it from exactly the requested offset, so reading rows in order costs one refill per
    // buffer-full. A read that crosses the window's end loops and refills once more.
    bool read(size_t offset, size_t n, unsigned char* out) override {
        if (offset > size_ || n > size_ - offset) return false;
        while (n > 0) {
            if (offset < start_ || offset >= start_ + filled_) {
                start_ = offset;
                filled_ = 0;
                // The window never reaches past size_, the length the file had when it was opened.
                const size_t want = std::min(buffer_.size(), size_ - offset);
                while (filled_ < want) {
                    const ssize_t got =
                        pread(fd_, buffer_.data() + filled_, want - filled_, static_cast<off_t>(start_ + filled_));
                    // Interrupted reads are retried. A zero return means the file is now shorter
                    // than size_.
                    if (got < 0 && errno == EINTR) continue;
                    if (got <= 0) return false;  // cut short since it was opened
                    filled_ += static_cast<size_t>(got);
                }
            }
            const size_t from = offset - start_;
            const size_t take = std::min(n, filled_ - from);
            std::memcpy(out, buffer_.data() + from, take);
            out += take;
            offset += take;
            n -= take;
        }
        return true;
    }

private:
    // 64 KiB. A smaller file gets a buffer exactly its own length, and readOpenFile charges that
    // buffer against the texture budget.
    static constexpr size_t largestBuffer = size_t{64} << 10;
    int fd_;
    size_t size_;
    std::vector<unsigned char> buffer_;
    size_t start_ = 0;
    size_t filled_ = 0;
};

DecodeResult failure(BitmapStatus status, std::string reason) { return DecodeResult{status, std::move(reason)}; }
DecodeResult conversionError(std::string reason) { return failure(BitmapStatus::conversionError, std::move(reason)); }

DecodeResult unknownHeader(uint32_t headerSize) {
    return failure(BitmapStatus::unknownFormat,
                   "not an image this program reads (BMP, PNG or JPEG): as a bitmap, "
                   "its header size " +
                       std::to_string(headerSize) + " is none of 12, 40, 108 and 124 bytes");
}

// Takes every header field from one zero-filled buffer of 66 bytes, enough for the file header, a
// 40-byte header and three masks. Each size check below makes sure the fields read after it came
// from the file rather than from the zero fill. On failure, layout may be left partly set.
DecodeResult parseLayout(Input& input, Layout& layout) {
    const size_t size = input.size();
    // The file header, the bitmap header and the bit-field masks.
    unsigned char head[fileHeaderSize + infoHeaderSize + 12] = {};
    const size_t headBytes = std::min(size, sizeof head);
    if (!input.read(0, headBytes, head)) return conversionError("the file could not be read");
    const unsigned char* data = head;
    // Without "BM", the data is taken as a bare DIB whose header starts at byte 0.
    const bool hasFileHeader = headBytes >= 2 && data[0] == 'B' && data[1] == 'M';
    const size_t headerStart = hasFileHeader ? fileHeaderSize : 0;
    if (size < headerStart + 4) return conversionError("the file ends inside its header");
    const uint32_t headerSize = readU32(data + headerStart);
    const bool newerForm = headerSize == v4HeaderSize || headerSize == v5HeaderSize;
    if (headerSize != infoHeaderSize && headerSize != coreHeaderSize && !newerForm) return unknownHeader(headerSize);
    if (size < headerStart + headerSize) return conversionError("the file ends inside its header");
    const unsigned char* h = data + headerStart;

    int64_t width = 0;
    int64_t height = 0;
    uint32_t usedColors = 0;
    if (headerSize != coreHeaderSize) {
        // The 40-byte and newer forms store signed 32-bit sizes. Widening to 64 bits keeps both
        // the sign test and the negation of the smallest height representable.
        width = static_cast<int32_t>(readU32(h + 4));
        height = static_cast<int32_t>(readU32(h + 8));
        layout.bitCount = readU16(h + 14);
        layout.compression = readU32(h + 16);
        usedColors = readU32(h + 32);
    } else {
        // The 12-byte form stores unsigned 16-bit sizes and has no compression, colour count or
        // masks.
        width = readU16(h + 4);
        height = readU16(h + 6);
        layout.bitCount = readU16(h + 10);
    }

    if (width <= 0 || height == 0) {
        return conversionError("its size " + std::to_string(width) + " × " + std::to_string(height) +
                               " holds no pixels");
    }
    layout.topDown = height < 0;
    if (layout.topDown) height = -height;
    if (width > maxBitmapSide || height > maxBitmapSide) {
        return sideTooLarge(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);

    const uint32_t bits = layout.bitCount;
    const uint32_t comp = layout.compression;
    // Each compression is paired with the depths its decoder handles, and every other combination
    // is refused here, so the decoders' switches need no fallback.
    const bool supported =
        (comp == compressionNone && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
        (comp == compressionRle8 && bits == 8) || (comp == compressionRle4 && bits == 4) ||
        (comp == compressionBitFields && (bits == 16 || bits == 32));
    if (!supported) {
        return conversionError(std::to_string(bits) + " bits per pixel with compression " + std::to_string(comp) +
                               " is not a form this program reads");
    }
    // Run-length data is always stored bottom-up.
    if (layout.topDown && (comp == compressionRle8 || comp == compressionRle4)) {
        return conversionError("run-length data stored top-down");
    }

    size_t tableStart = headerStart + headerSize;
    // In the 108- and 124-byte forms the masks sit inside the header at byte 40. After a plain
    // 40-byte header they follow it instead, which pushes the colour table back 12 bytes.
    if (comp == compressionBitFields && newerForm) {
        // The masks are the header's own (its alpha mask is not used).
        for (int i = 0; i < 3; ++i) layout.masks[i] = readU32(h + headerMasksOffset + 4 * i);  // within `head`
    } else if (comp == compressionBitFields) {
        if (size < tableStart + 12) return conversionError("the file ends inside its colour masks");
        for (int i = 0; i < 3; ++i) layout.masks[i] = readU32(data + tableStart + 4 * i);  // within `head`
        tableStart += 12;
    } else if (bits == 16) {
        layout.masks[0] = 0x7C00;
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
    } else if (bits == 32) {
        layout.masks[0] = 0x00FF0000;
        layout.masks[1] = 0x0000FF00;
        layout.masks[2] = 0x000000FF;
    }

    // The colour count is the header's used-colour count when one is given, otherwise 2^bits for
    // paletted images and none above 8 bits. A count given for a deeper image is not read into a
    // palette, but it still pushes the pixel data back when there is no file header.
    uint64_t entries = 0;
    if (headerSize != coreHeaderSize && usedColors != 0) {
        entries = usedColors;
    } else if (bits <= 8) {
        entries = uint64_t{1} << bits;
    }
    // The 12-byte form stores each entry in three bytes and the others in four, with a spare byte.
    // Either way blue comes first, hence e[2], e[1], e[0].
    const size_t entrySize = headerSize == coreHeaderSize ? 3 : 4;
    // Checked by division so a huge used-colour count cannot overflow. Example: an 8-bit image
    // with a 12-byte header needs 256 · 3 = 768 bytes after the header.
    if (entries > (size - tableStart) / entrySize) return conversionError("the file ends inside its colour table");
    if (bits <= 8) {
        layout.palette.resize(static_cast<size_t>(entries));
        for (size_t i = 0; i < layout.palette.size(); ++i) {
            unsigned char e[4];
            if (!input.read(tableStart + i * entrySize, entrySize, e)) {
                return conversionError("the file ends inside its colour table");
            }
            layout.palette[i] = Rgb{e[2], e[1], e[0]};
        }
    }
    // With a file header, the pixel offset comes from that header; in a bare DIB, the pixels start
    // right after the colour table.
    layout.pixelOffset = hasFileHeader ? readU32(data + 10) : tableStart + static_cast<size_t>(entries) * entrySize;
    if (layout.pixelOffset > size) return conversionError("its pixel data would start past the end of the file");
    return DecodeResult{};
}

// Writes pixel (x, y) of the bottom-up output image.
void put(unsigned char* out, int32_t width, int32_t x, int32_t y, Rgb c) {
    // Output rows are packed with no padding, 3 bytes per pixel in red, green, blue order, so row
    // y starts at byte 3 · y · width.
    unsigned char* p = out + 3 * (static_cast<size_t>(y) * width + x);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

const char* const paletteIndexTooLarge = "a pixel names a colour beyond its colour table";
const char* const truncatedPixels = "the file ends before its pixel data does";
const char* const cutShort = "the file was cut short while it was read";

DecodeResult decodeUncompressed(Input& input, const Layout& l, unsigned char* out) {
    // Each file row is padded to a multiple of four bytes. Example: 3 pixels of 24 bits take 72
    // bits, so (72 + 31) / 32 · 4 = 12 bytes; 5 pixels of 1 bit take 4 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(l.width) * l.bitCount + 31) / 32) * 4;
    // The whole pixel area must lie inside the file before any pixel is decoded. Since parseLayout
    // keeps pixelOffset no larger than the size, the subtraction cannot wrap.
    if (stride * static_cast<uint64_t>(l.height) > input.size() - l.pixelOffset) {
        return conversionError(truncatedPixels);
    }
    const Channel red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]);
    std::vector<unsigned char> rowBytes(static_cast<size_t>(stride));
    for (int32_t fileRow = 0; fileRow < l.height; ++fileRow) {
        // Checked once per row, so a stop request ends a long decode promptly.
        if (workStopRequested()) return stoppedDecoding();
        if (!input.read(l.pixelOffset + static_cast<size_t>(fileRow * stride), rowBytes.size(), rowBytes.data())) {
            return conversionError(cutShort);
        }
        const unsigned char* row = rowBytes.data();
        // In a bottom-up file the first row becomes output row 0; in a top-down file it becomes
        // the last.
        const int32_t y = l.topDown ? l.height - 1 - fileRow : fileRow;
        for (int32_t x = 0; x < l.width; ++x) {
            Rgb c;
            switch (l.bitCount) {
            case 1:
            case 4:
            case 8: {
                const uint32_t bitPos = static_cast<uint32_t>(x) * l.bitCount;
                const uint32_t byte = row[bitPos / 8];
                // Pixels are packed from a byte's high bits down. At 4 bits, x = 0 shifts by 4 and
                // takes the high nibble, and x = 1 shifts by 0 and takes the low nibble.
                const uint32_t index = (byte >> (8 - l.bitCount - bitPos % 8)) & ((1u << l.bitCount) - 1);
                // A palette cut short by a used-colour count can be smaller than the range of
                // indices, so every index is checked.
                if (index >= l.palette.size()) return conversionError(paletteIndexTooLarge);
                c = l.palette[index];
                break;
            }
            case 16: {
                const uint32_t v = readU16(row + 2 * x);
                c = Rgb{red.expand(v), green.expand(v), blue.expand(v)};
                break;
            }
            case 24:
                // 24-bit pixels are stored as blue, green, red.
                c = Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
                break;
            case 32: {
                const uint32_t v = readU32(row + 4 * x);
                c = Rgb{red.expand(v), green.expand(v), blue.expand(v)};
                break;
            }
            }
            put(out, l.width, x, y, c);
        }
    }
    return DecodeResult{};
}

// Run-length data: pairs (count, value) repeat a value; (0, 0) ends a row,
// (0, 1) ends the picture, (0, 2, dx, dy) moves the pen, (0, n) is followed by
// n literal values padded to an even byte count. Pixels the runs never reach
// stay black; runs past the row's end are clipped, and a run that starts
// there is checked and skipped whole, so the work is bounded by the pixels
// and the file's bytes, not by what the runs would expand to.
DecodeResult decodeRunLength(Input& input, const Layout& l, unsigned char* out) {
    const bool fourBit = l.compression == compressionRle4;
    const size_t size = input.size();
    size_t pos = l.pixelOffset;
    // Large enough for any literal: at most 255 bytes at 8 bits and 128 bytes at 4 bits.
    unsigned char bytes[256];
    int64_t x = 0;
    int64_t y = 0;
    // Every index is checked against the palette, even when its pixel is clipped, and x advances
    // either way.
    auto emit = [&](uint32_t index) {
        if (index >= l.palette.size()) return false;
        if (x < l.width && y < l.height)
            put(out, l.width, static_cast<int32_t>(x), static_cast<int32_t>(y), l.palette[index]);
        ++x;
        return true;
    };
    // Decoding ends when y passes the last row, through end-of-row or move codes, or at the
    // end-of-picture mark. Pixels that are never written keep calloc's zero.
    for (uint32_t pairs = 0; y < l.height; ++pairs) {
        // Checked only every stopCheckInterval pairs, since a single pair is little work.
        if (pairs % stopCheckInterval == 0 && workStopRequested()) return stoppedDecoding();
        if (size - pos < 2) return conversionError("its run-length data ends without an end-of-picture mark");
        if (!input.read(pos, 2, bytes)) return conversionError(cutShort);
        const uint32_t count = bytes[0];
        const uint32_t value = bytes[1];
        pos += 2;
        // A run that starts past the row's end or below the last row writes nothing. Only its one
        // or two distinct indices are checked, and x jumps by the whole count in one step.
        if (count > 0 && (x >= l.width || y >= l.height)) {
            const uint32_t first = fourBit ? value >> 4 : value;
            const uint32_t second = fourBit ? value & 15 : value;
            if (first >= l.palette.size() || (count > 1 && second >= l.palette.size())) {
                return conversionError(paletteIndexTooLarge);
            }
            x += count;
        } else if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) {
                // In 4-bit runs the two nibbles of value alternate, high one first: count 3 with
                // value 0x12 gives indices 1, 2, 1.
                const uint32_t index = fourBit ? ((i % 2 == 0) ? value >> 4 : value & 15) : value;
                if (!emit(index)) return conversionError(paletteIndexTooLarge);
            }
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (size - pos < 2) return conversionError(truncatedPixels);
            if (!input.read(pos, 2, bytes)) return conversionError(cutShort);
            x += bytes[0];
            y += bytes[1];
            pos += 2;
        } else {
            // A literal of value pixels takes value bytes at 8 bits, or value / 2 rounded up at 4
            // bits, and is then padded to an even length. Example: 5 four-bit pixels take 3 bytes
            // and occupy 4.
            const uint32_t literal = fourBit ? (value + 1) / 2 : value;
            const uint32_t padded = literal + (literal & 1);
            // The padding must also lie inside the file, although only the literal bytes are read.
            if (size - pos < padded) return conversionError(truncatedPixels);
            if (!input.read(pos, literal, bytes)) return conversionError(cutShort);
            for (uint32_t i = 0; i < value; ++i) {
                const uint32_t byte = bytes[fourBit ? i / 2 : i];
                const uint32_t index = fourBit ? ((i % 2 == 0) ? byte >> 4 : byte & 15) : byte;
                if (!emit(index)) return conversionError(paletteIndexTooLarge);
            }
            pos += padded;
        }
    }
    return DecodeResult{};
}

// Rounds up to whole mebibytes: 1 byte reads as 1 MiB and 1048577 bytes as 2 MiB.
std::string mebibytes(size_t bytes) { return std::to_string((bytes + (size_t{1} << 20) - 1) >> 20) + " MiB"; }

}  // namespace

DecodeResult pixelsOverBudget(uint32_t width, uint32_t height, size_t pixelBudget) {
    // Counts the same 3 bytes per pixel that decode allocates.
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    return failure(BitmapStatus::outOfMemory, "its " + std::to_string(width) + " × " + std::to_string(height) +
                                                  " pixels need " + mebibytes(bytes) + ", more than the " +
                                                  mebibytes(pixelBudget) + " of texture memory left");
}

DecodeResult stoppedDecoding() { return DecodeResult{BitmapStatus::stopped, "stopped"}; }

DecodeResult sideTooLarge(uint32_t width, uint32_t height) {
    return conversionError("its size " + std::to_string(width) + " × " + std::to_string(height) + " is larger than " +
                           std::to_string(maxBitmapSide) + " pixels a side");
}

TextureFormat textureFormatOf(const unsigned char* head, size_t size) {
    // A file cut inside its signature is still of its kind (and its decoder
    // says it is cut short).
    static constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr unsigned char jpegStart[3] = {0xFF, 0xD8, 0xFF};
    // Compares only the bytes that are present, up to the signature's length, so a 3-byte file
    // matching the start of the PNG signature counts as PNG. Empty input matches nothing and falls
    // through to bitmap.
    const auto begins = [&](const unsigned char* signature, size_t length) {
        return size > 0 && std::memcmp(head, signature, std::min(size, length)) == 0;
    };
    if (begins(pngSignature, sizeof pngSignature)) return TextureFormat::png;
    if (begins(jpegStart, sizeof jpegStart)) return TextureFormat::jpeg;
    // Anything that is neither PNG nor JPEG is tried as a bitmap, and parseLayout's header checks
    // reject what is not one.
    return TextureFormat::bmp;
}

namespace {

DecodeResult decode(Input& input, Bitmap& out, size_t pixelBudget) {
    // Resets out first, so each failing return leaves it as a default Bitmap.
    out = Bitmap();
    Layout layout;
    DecodeResult parsed = parseLayout(input, layout);
    if (parsed.status != BitmapStatus::ok) return parsed;

    // The budget is checked before allocating. The allocation is zeroed, so pixels that a
    // run-length image never reaches come out black.
    const size_t bytes = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) * 3;
    if (bytes > pixelBudget) {
        return pixelsOverBudget(static_cast<uint32_t>(layout.width), static_cast<uint32_t>(layout.height), pixelBudget);
    }
    auto* pixels = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (pixels == nullptr)
        return failure(BitmapStatus::outOfMemory, "no memory for " + mebibytes(bytes) + " of pixels");

    const bool runLength = layout.compression == compressionRle8 || layout.compression == compressionRle4;
    DecodeResult decoded =
        runLength ? decodeRunLength(input, layout, pixels) : decodeUncompressed(input, layout, pixels);
    // On failure the partly written pixels are freed and out keeps its reset state; only on
    // success is the buffer handed to out.
    if (decoded.status != BitmapStatus::ok) {
        std::free(pixels);
        return decoded;
    }
    out.width = layout.width;
    out.height = layout.height;
    out.pixels = pixels;
    return DecodeResult{};
}

}  // namespace

DecodeResult decodeBitmap(const unsigned char* data, size_t size, Bitmap& out, size_t pixelBudget) {
    MemoryInput input(data, size);
    return decode(input, out, pixelBudget);
}

DecodeResult decodeTexture(const unsigned char* data, size_t size, Bitmap& out, size_t pixelBudget) {
    switch (textureFormatOf(data, size)) {
    case TextureFormat::png:
        return decodePng(data, size, out, pixelBudget);
    case TextureFormat::jpeg:
        return decodeJpeg(data, size, out, pixelBudget);
    case TextureFormat::bmp:
        break;
    }
    return decodeBitmap(data, size, out, pixelBudget);
}

std::string bitmapMessage(BitmapStatus status, const char* fileName) {
    switch (status) {
    // Both ok and stopped give an empty message, and readBitmap reports neither.
    case BitmapStatus::ok:
        return "";
    case BitmapStatus::cannotOpen:
        return "Failed to open DIB file " + printable(fileName) + ".";
    case BitmapStatus::unknownFormat:
        return "Unknown DIB file format.";
    case BitmapStatus::conversionError:
        return "Image file conversion error.";
    case BitmapStatus::outOfMemory:
        return "Out of memory.";
    case BitmapStatus::stopped:
        return "";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

namespace {

// A PNG or JPEG is decoded from memory, the file held while its pixels are
// made (both count against the budget); a bitmap is read piece by piece, so
// only its read buffer counts besides the pixels.
DecodeResult readOpenFile(int fd, size_t size, Bitmap& out, size_t memoryBudget) {
    unsigned char head[textureSignatureBytes] = {};
    // A short read leaves the rest of head zeroed and passes only the bytes actually read. A
    // failed read counts as zero bytes, so the file is then tried as a bitmap.
    const ssize_t got = pread(fd, head, sizeof head, 0);
    const TextureFormat format = textureFormatOf(head, got > 0 ? static_cast<size_t>(got) : 0);
    if (format == TextureFormat::bmp) {
        // A bitmap costs its read buffer plus its pixels, so the buffer is taken out of the budget
        // before decode checks the pixels against it.
        if (memoryBudget < FileInput::bufferFor(size)) {
            return failure(BitmapStatus::outOfMemory, "not even its read buffer fits in the texture memory left");
        }
        FileInput input(fd, size);
        return decode(input, out, memoryBudget - FileInput::bufferFor(size));
    }
    // A PNG or JPEG is held whole in memory, so its file size is charged first and the rest of the
    // budget is left for its pixels.
    if (size > memoryBudget) {
        return failure(BitmapStatus::outOfMemory,
                       "the file's " + mebibytes(size) + " are more than the texture memory left");
    }
    std::vector<char> bytes;
    const FileRead read = readDescriptorContents(fd, size, bytes);
    // A file that grew while it was read is reported the same way as one cut short.
    if (read == FileRead::tooLarge) return conversionError(cutShort);  // it grew while it was read
    if (read != FileRead::ok) return conversionError(std::string("it could not be read: ") + std::strerror(errno));
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t budget = memoryBudget - bytes.size();
    return format == TextureFormat::png ? decodePng(data, bytes.size(), out, budget)
                                        : decodeJpeg(data, bytes.size(), out, budget);
}

}  // namespace

DecodeResult readBitmap(const char* fileName, Bitmap& out, size_t memoryBudget) {
    out = Bitmap();
    DecodeResult result;
    std::string problem;
    size_t size = 0;
    // openRegularFile puts its reason for failing in problem and gives the file's size at opening,
    // which FileInput then takes as the file's length.
    const int fd = openRegularFile(fileName, problem, &size);
    if (fd < 0) {
        result = failure(BitmapStatus::cannotOpen, problem);
    } else if (size == 0) {
        result = failure(BitmapStatus::cannotOpen, "the file is empty");
    } else {
        result = readOpenFile(fd, size, out, memoryBudget);
    }
    // Closed on every path once decoding is over, since no decoder keeps the descriptor.
    if (fd >= 0) close(fd);
    // A stop is not an error, so it is returned without a note.
    if (result.status != BitmapStatus::ok && result.status != BitmapStatus::stopped) {
        reportNote("Error: " + bitmapMessage(result.status, fileName));
    }
    return result;
}
