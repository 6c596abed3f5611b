/*
 * Tests the DIB decoder on four kinds of input: files that the netpbm and ImageMagick encoders
 * make from two PPM pictures, and hand-built headers for 16- and 32-bit pixels, bit-field masks
 * and run lengths. Hostile inputs must fail with a status and no pixels. decodeBitmap returns rows
 * bottom first, three bytes per pixel with no padding, in a buffer the tests release with
 * std::free. expectDecodedEquals compares that buffer against the PPM's top-first rows. The
 * encoder tests skip themselves when either program is missing.
 */
#include "scene/bitmap.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/hostile_textures.h"
#include "test_support.h"

namespace {

// A small picture with an odd width (so 24-bit rows carry padding) and 15
// colours (so it fits a 4-bit palette), written as binary PPM for the
// encoders.
struct Picture {
    int width;
    int height;
    std::vector<unsigned char> rgb;  // rows top first, as in a PPM file
};

Picture colourPicture() {
    // 5 × 3 pixels in 45 bytes; the odd width makes 24-bit rows 15 bytes, padded to 16.
    Picture p{5, 3, {}};
    const int values[] = {255, 0,   0,  0,  255, 0,  0,  0,  255, 255, 255, 255, 0,   0,   0,
                          10,  20,  30, 40, 50,  60, 70, 80, 90,  100, 110, 120, 130, 140, 150,
                          5,   200, 90, 4,  5,   6,  7,  8,  9,   200, 100, 50,  255, 255, 0};
    for (int v : values) p.rgb.push_back(static_cast<unsigned char>(v));
    return p;
}

Picture blackAndWhitePicture() {
    Picture p{11, 2, {}};
    for (int i = 0; i < 22; ++i) {
        // 7 is coprime to 3, so pixels 0, 3, 6 and so on are white and the rest black: two
        // colours, fit for a 1-bit palette.
        const unsigned char v = (i * 7 % 3 == 0) ? 255 : 0;
        p.rgb.insert(p.rgb.end(), {v, v, v});
    }
    return p;
}

std::string toPPM(const Picture& p) {
    // Binary P6: the header followed by the raw RGB bytes, which the encoders read as input.
    std::string s = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    s.append(reinterpret_cast<const char*>(p.rgb.data()), p.rgb.size());
    return s;
}

// The decoder's rows are bottom first.
void expectDecodedEquals(const Bitmap& b, const Picture& p) {
    ASSERT_EQ(b.width, p.width);
    ASSERT_EQ(b.height, p.height);
    for (int y = 0; y < p.height; ++y) {
        // Picture row y sits at decoded row height − 1 − y; with height 3, row 0 is decoded row 2.
        // Decoded rows are 3 × width bytes apart, with no padding.
        const unsigned char* decoded = b.pixels + 3 * (p.height - 1 - y) * p.width;
        const unsigned char* source = p.rgb.data() + 3 * y * p.width;
        ASSERT_EQ(0, std::memcmp(decoded, source, 3 * p.width)) << "picture row " << y;
    }
}

BitmapStatus decodeString(const std::string& data, Bitmap& out) {
    return decodeBitmap(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out).status;
}

class BitmapFixtures : public testing::Test {
protected:
    void SetUp() override {
        // Every test in the fixture skips when either program is absent.
        if (!haveProgram("ppmtobmp") || !haveProgram("convert")) GTEST_SKIP() << "netpbm and ImageMagick are needed";
        dir_ = makeTempDir();
        writeFile(dir_ + "/colour.ppm", toPPM(colourPicture()));
        writeFile(dir_ + "/bw.ppm", toPPM(blackAndWhitePicture()));
    }
    // Runs an encoder command with $IN and $OUT and returns the file it made.
    std::string encode(const std::string& command, const std::string& source) {
        const std::string out = dir_ + "/encoded.bmp";
        // IN and OUT are set in the environment of sh -c, so the commands use $IN and $OUT; the
        // encoder's stderr is dropped, and a non-zero status fails the expectation.
        const std::string line = "IN=" + dir_ + "/" + source + " OUT=" + out + " sh -c '" + command + "' 2>/dev/null";
        EXPECT_EQ(runCommand(line).status, 0) << line;
        return readFile(out);
    }
    std::string dir_;
};

TEST_F(BitmapFixtures, DecodesWhatRealEncodersWrite) {
    struct Case {
        const char* command;
        const char* source;
        bool colour;
    };
    const Case cases[] = {
        {"ppmtobmp -windows -bpp=24 $IN > $OUT", "colour.ppm", true},
        {"ppmtobmp -windows -bpp=8 $IN > $OUT", "colour.ppm", true},  // used-colour count 0: 256 entries
        {"ppmtobmp -windows -bpp=4 $IN > $OUT", "colour.ppm", true},
        {"ppmtobmp -windows -bpp=1 $IN > $OUT", "bw.ppm", false},
        {"ppmtobmp -os2 -bpp=24 $IN > $OUT", "colour.ppm", true},
        {"ppmtobmp -os2 -bpp=8 $IN > $OUT", "colour.ppm", true},
        {"ppmtobmp -os2 -bpp=1 $IN > $OUT", "bw.ppm", false},
        {"convert $IN BMP3:$OUT", "colour.ppm", true},
        {"convert $IN -compress RLE -type palette BMP3:$OUT", "colour.ppm", true},
        // ImageMagick's and GIMP's default: a 124-byte (version 5) header.
        {"convert $IN BMP:$OUT", "colour.ppm", true},
        // With alpha: 32 bits in bit fields, the masks in the header; the
        // alpha is not used.
        {"convert $IN -alpha set -channel A -evaluate set 40% BMP:$OUT", "colour.ppm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string data = encode(c.command, c.source);
        Bitmap b;
        // Each case must decode to the exact source picture, whatever bit depth, header version or
        // compression the encoder chose.
        ASSERT_EQ(decodeString(data, b), BitmapStatus::ok);
        expectDecodedEquals(b, c.colour ? colourPicture() : blackAndWhitePicture());
        // Each decoded buffer is released with std::free before the next case.
        std::free(b.pixels);
    }
}

TEST_F(BitmapFixtures, FileHeaderIsOptional) {
    for (const char* command : {"ppmtobmp -windows -bpp=8 $IN > $OUT", "ppmtobmp -os2 -bpp=24 $IN > $OUT",
                                "ppmtobmp -windows -bpp=4 $IN > $OUT"}) {
        SCOPED_TRACE(command);
        // Dropping the first 14 bytes removes the file header, leaving the info header at the
        // start of the data.
        const std::string bare = encode(command, "colour.ppm").substr(14);
        Bitmap b;
        ASSERT_EQ(decodeString(bare, b), BitmapStatus::ok);
        expectDecodedEquals(b, colourPicture());
        std::free(b.pixels);
    }
}

TEST_F(BitmapFixtures, TopDownRowsComeOutBottomFirst) {
    // The encoder writes bottom-up; flip its rows and negate the height.
    std::string data = encode("ppmtobmp -windows -bpp=24 $IN > $OUT", "colour.ppm");
    // The pixel-data offset field starts at byte 10; only its low byte is read, which holds the
    // whole offset while that offset is below 256.
    const size_t offset = static_cast<unsigned char>(data[10]);
    const size_t stride = 16;  // 5 pixels × 3 bytes, padded to 4
    std::string flipped = data.substr(0, offset);
    // Rows are copied last to first, so the top picture row comes first, as a top-down file stores
    // it.
    for (int row = 2; row >= 0; --row) flipped += data.substr(offset + row * stride, stride);
    const int32_t negative = -3;
    // Byte 22 is the height field: 14 file-header bytes, then 4 for the header size and 4 for the
    // width. A negative height marks top-down rows.
    std::memcpy(&flipped[22], &negative, 4);
    Bitmap b;
    ASSERT_EQ(decodeString(flipped, b), BitmapStatus::ok);
    expectDecodedEquals(b, colourPicture());
    std::free(b.pixels);
}

// Little-endian writer for the forms no common encoder produces with a
// 40-byte header: 16 and 32 bits, bit-field masks, 4-bit run lengths.
struct DibWriter {
    std::string bytes;
    // Low byte first, as the format stores it.
    void u16(uint32_t v) { bytes += {static_cast<char>(v & 255), static_cast<char>(v >> 8 & 255)}; }
    void u32(uint32_t v) {
        // The low 16 bits go first, completing the little-endian order.
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // A 40-byte header, or with `masks` a 108-byte (version 4) one holding
    // them (and an alpha mask), its colour-space data left zero.
    void info(int32_t w, int32_t h, int bits, uint32_t compression, uint32_t used = 0,
              const std::vector<uint32_t>* masks = nullptr) {
        u32(masks != nullptr ? 108 : 40);
        u32(static_cast<uint32_t>(w));
        u32(static_cast<uint32_t>(h));
        u16(1);
        u16(static_cast<uint32_t>(bits));
        u32(compression);
        // Image size and the two resolutions, all left at 0.
        for (int i = 0; i < 3; ++i) u32(0);
        // Used-colour count, then the important-colour count at 0.
        u32(used);
        u32(0);
        if (masks == nullptr) return;
        for (const uint32_t m : *masks) u32(m);
        u32(0xFF000000u);  // alpha
        // 40 header bytes, 12 of colour masks and 4 of alpha mask make 56; the remaining 52 of the
        // 108 stay zero.
        bytes += std::string(108 - 56, '\0');
    }
};

TEST(Bitmap, SixteenAndThirtyTwoBits) {
    struct Case {
        const char* name;
        int bits;
        uint32_t compression;
        std::vector<uint32_t> masks;
        uint32_t pixel;
        unsigned char r, g, b;
    };
    // Five-bit 31 scales to 255 and 16 to 132; in 5-6-5, green 63 gives 255 and blue 15 gives 123.
    // With masks, each channel comes from wherever its mask lies: with red on the low byte, 0x33
    // comes out as red. In the last case the top byte 0xAA lies under the alpha mask and does not
    // reach the output.
    const Case cases[] = {
        {"16-bit 5-5-5", 16, 0, {}, (31u << 10) | (16u << 5) | 0u, 255, 132, 0},
        {"16-bit 5-6-5 masks", 16, 3, {0xF800, 0x07E0, 0x001F}, (0u << 11) | (63u << 5) | 15u, 0, 255, 123},
        {"32-bit plain", 32, 0, {}, 0x00112233, 0x11, 0x22, 0x33},
        {"32-bit masks", 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0x00112233, 0x33, 0x22, 0x11},
        {"16-bit 5-6-5 masks in a version 4 header", 16, 3, {0xF800, 0x07E0, 0x001F}, (31u << 11) | 15u, 255, 0, 123},
        {"32-bit masks in a version 4 header",
         32,
         3,
         {0x0000FF00, 0x00FF0000, 0x000000FF},
         0xAA112233,
         0x22,
         0x11,
         0x33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibWriter w;
        // Cases naming version 4 carry their masks inside a 108-byte header; the others write them
        // right after the 40-byte header, and the plain cases have none.
        const bool inHeader = std::string(c.name).find("version 4") != std::string::npos;
        w.info(3, 1, c.bits, c.compression, 0, inHeader ? &c.masks : nullptr);
        if (!inHeader) {
            for (uint32_t m : c.masks) w.u32(m);
        }
        // Three identical pixels on a single row; a 32-bit row's 12 bytes need no padding.
        for (int x = 0; x < 3; ++x) (c.bits == 16 ? w.u16(c.pixel) : w.u32(c.pixel));
        if (c.bits == 16) w.u16(0);  // row padding to 4 bytes
        Bitmap b;
        ASSERT_EQ(decodeString(w.bytes, b), BitmapStatus::ok);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(b.pixels[3 * x], c.r);
            EXPECT_EQ(b.pixels[3 * x + 1], c.g);
            EXPECT_EQ(b.pixels[3 * x + 2], c.b);
        }
        std::free(b.pixels);
    }
}

TEST(Bitmap, FourBitRunLengths) {
    DibWriter w;
    // Compression 2 is 4-bit run lengths; three used colours make a 12-byte palette.
    w.info(5, 2, 4, 2, 3);
    // Palette entries are stored as blue, green, red, reserved, so 0x000000FF puts FF first.
    w.u32(0x000000FF);  // palette: blue, green, red
    w.u32(0x0000FF00);
    w.u32(0x00FF0000);
    // Row 0: five pixels alternating 1, 2. Row 1: a literal run 2 0 1, then
    // end of picture; the rest stays black.
    w.bytes += std::string("\x05\x12\x00\x00\x00\x03\x20\x10\x00\x01", 10);
    Bitmap b;
    ASSERT_EQ(decodeString(w.bytes, b), BitmapStatus::ok);
    const unsigned char expected[] = {0,   255, 0, 255, 0, 0,   0, 255, 0, 255, 0, 0, 0, 255, 0,
                                      255, 0,   0, 0,   0, 255, 0, 255, 0, 0,   0, 0, 0, 0,   0};
    EXPECT_EQ(0, std::memcmp(b.pixels, expected, sizeof expected));
    std::free(b.pixels);
}

// Runs that start past a row's end are skipped whole: a 1 × 1 picture
// followed by millions of them decodes as the picture it is, its work
// bounded by its bytes, not by the pixels the runs would expand to.
TEST(Bitmap, RunsPastTheRowEndAreSkippedWhole) {
    // runsPastTheRow builds the hostile file; decoding must end ok, with its one pixel's first
    // byte at 255.
    const std::string runs = runsPastTheRow(10'000'000);
    Bitmap b;
    ASSERT_EQ(decodeString(runs, b), BitmapStatus::ok);
    EXPECT_EQ(b.pixels[0], 255);
    std::free(b.pixels);
    // A run past the end still names colours in the table.
    DibWriter bad;
    // Compression 1 is 8-bit run lengths, here with a two-entry palette.
    bad.info(1, 1, 8, 1, 2);
    bad.u32(0);
    bad.u32(0x00FFFFFF);
    bad.bytes += std::string("\x01\x01\xFF\x07\x00\x01", 6);
    EXPECT_EQ(decodeString(bad.bytes, b), BitmapStatus::conversionError);
}

TEST(Bitmap, HostileFilesFailCleanly) {
    // A 2 × 2, 8-bit file with a two-entry palette; each row is 2 index bytes padded to 4, so 8
    // pixel bytes in all. Each case below either alters one part of it or builds its own header.
    auto valid8 = [] {
        DibWriter w;
        w.info(2, 2, 8, 0, 2);
        w.u32(0);
        w.u32(0x00FFFFFF);
        w.bytes += std::string("\x00\x01\x00\x00\x01\x00\x00\x00", 8);
        return w.bytes;
    };
    struct Case {
        const char* name;
        std::string data;
        BitmapStatus expected;
    };
    // The header-size-64 case is the only one expected to report unknownFormat; every other
    // damaged input is a conversionError.
    std::vector<Case> cases = {
        {"valid reference", valid8(), BitmapStatus::ok},
        {"empty", "", BitmapStatus::conversionError},
        {"just the magic", "BM", BitmapStatus::conversionError},
        {"header size 64",
         [] {
             DibWriter w;
             w.u32(64);
             w.bytes += std::string(60, '\0');
             return w.bytes;
         }(),
         BitmapStatus::unknownFormat},
        {"truncated pixels", valid8().substr(0, valid8().size() - 3), BitmapStatus::conversionError},
        {"truncated header", valid8().substr(0, 20), BitmapStatus::conversionError},
        {"palette index past the table",
         [&] {
             std::string d = valid8();
             // size − 8 is the first byte of the pixel data, which now indexes past the two-entry
             // palette.
             d[d.size() - 8] = '\x05';
             return d;
         }(),
         BitmapStatus::conversionError},
        {"too wide",
         [] {
             DibWriter w;
             // One row of 20000 × 3 = 60000 bytes is present in full, so the rejection comes from
             // the width alone.
             w.info(20000, 1, 24, 0);
             w.bytes += std::string(60000, '\0');
             return w.bytes;
         }(),
         BitmapStatus::conversionError},
        {"width overflows",
         [] {
             DibWriter w;
             // Each dimension is the largest int32; one row alone is 4 × 2147483647 bytes, past
             // what a 32-bit size holds, and no pixel data follows.
             w.info(0x7FFFFFFF, 0x7FFFFFFF, 32, 0);
             return w.bytes;
         }(),
         BitmapStatus::conversionError},
        {"claims more rows than it holds",
         [] {
             DibWriter w;
             // 4 pixels × 3 bytes make 12-byte rows, so 48 bytes hold only 4 of the 4000 rows
             // claimed.
             w.info(4, 4000, 24, 0);
             w.bytes += std::string(48, '\0');
             return w.bytes;
         }(),
         BitmapStatus::conversionError},
        {"zero width",
         [] {
             DibWriter w;
             w.info(0, 1, 24, 0);
             return w.bytes;
         }(),
         BitmapStatus::conversionError},
        {"two bits per pixel",
         [] {
             DibWriter w;
             // Two bits per pixel is rejected even with 40 bytes of data present.
             w.info(1, 1, 2, 0);
             w.bytes += std::string(40, '\0');
             return w.bytes;
         }(),
         BitmapStatus::conversionError},
        {"huge used-colour count",
         [] {
             DibWriter w;
             // A used-colour count of 0xFFFFFFFF, with no palette bytes after the header.
             w.info(1, 1, 8, 0, 0xFFFFFFFFu);
             return w.bytes;
         }(),
         BitmapStatus::conversionError},
        {"top-down run lengths",
         [] {
             DibWriter w;
             // A negative height together with compression 1: run lengths in top-down order are
             // rejected.
             w.info(1, -1, 8, 1, 1);
             w.u32(0);
             w.bytes += std::string("\x01\x00\x00\x01", 4);
             return w.bytes;
         }(),
         BitmapStatus::conversionError},
        {"run lengths without an end",
         [] {
             DibWriter w;
             w.info(4, 2, 8, 1, 1);
             w.u32(0);
             w.bytes += std::string("\x04\x00", 2);
             return w.bytes;
         }(),
         BitmapStatus::conversionError},
        {"pixel offset past the end",
         [] {
             DibWriter f;
             f.bytes = "BM";
             f.u32(0);
             f.u32(0);
             // File header: "BM", file size 0, reserved 0, then a pixel offset of 0xFFFFFFF0, far
             // beyond the 58-byte file.
             f.u32(0xFFFFFFF0u);
             DibWriter w;
             w.info(1, 1, 24, 0);
             return f.bytes + w.bytes + std::string(4, '\0');
         }(),
         BitmapStatus::conversionError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        EXPECT_EQ(decodeString(c.data, b), c.expected);
        if (c.expected != BitmapStatus::ok) {
            // A failed decode must leave pixels null, so the std::free below, which ignores a null
            // pointer, serves every case.
            EXPECT_EQ(b.pixels, nullptr);
        }
        std::free(b.pixels);
    }
}

TEST(Bitmap, MessagesGoToStandardError) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/bad.bmp", "BMxxxxxxxxxxxxxxxxxxxxxxx");
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {dir + "/missing.bmp", "Error: Failed to open DIB file " + dir + "/missing.bmp.\n"},
        {dir + "/bad.bmp", "Error: Unknown DIB file format.\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Bitmap b;
        EXPECT_NE(readBitmap(c.file.c_str(), b).status, BitmapStatus::ok);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

}  // namespace
