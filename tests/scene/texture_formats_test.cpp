// Textures in the formats people have: BMP's newer headers, PNG of every
// depth and colour type, JPEG. Each decodes to the pixels of its BMP3 twin,
// made by ImageMagick from the same picture; a JPEG to what ImageMagick
// decodes it to. Hostile files fail with a reason, before they allocate.
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>
// jpeglib.h wants size_t and FILE declared before it.
#include <jpeglib.h>
#include <cstdio>

#include "bench/hostile_textures.h"
#include "scene/bitmap.h"
#include "scene/texture_decoders.h"
#include "test_support.h"
#include "util/work_stop.h"

namespace {

class TextureFormats : public testing::Test {
protected:
    void SetUp() override {
        if (!haveProgram("convert")) GTEST_SKIP() << "ImageMagick is needed";
        dir_ = makeTempDir();
        // 7 × 5 (odd, so BMP rows carry padding) of seeded colours, and its
        // grey and black-and-white companions.
        std::mt19937 random(25);
        std::string colour = "P6\n7 5\n255\n", grey = "P5\n7 5\n255\n", bw = "P5\n7 5\n255\n";
        for (int i = 0; i < 35; ++i) {
            for (int c = 0; c < 3; ++c) colour.push_back(static_cast<char>(random() % 256));
            grey.push_back(static_cast<char>(random() % 256));
            bw.push_back(static_cast<char>(random() % 2 == 0 ? 0 : 255));
        }
        writeFile(dir_ + "/colour.ppm", colour);
        writeFile(dir_ + "/grey.pgm", grey);
        writeFile(dir_ + "/bw.pgm", bw);
    }
    // Runs `convert SOURCE ARGS FILE` in the test's folder; the file's path.
    std::string make(const std::string& source, const std::string& args, const std::string& file) {
        const std::string path = dir_ + "/" + file;
        const CommandResult r = runCommand("cd " + dir_ + " && convert " + source + " " + args + " 2>&1");
        EXPECT_EQ(r.status, 0) << args << ": " << r.output;
        return path;
    }
    Bitmap read(const std::string& path) {
        Bitmap b;
        EXPECT_EQ(readBitmap(path.c_str(), b).status, BitmapStatus::ok) << path;
        return b;
    }
    void expectSamePixels(const std::string& file, const std::string& twin) {
        SCOPED_TRACE(file);
        Bitmap a = read(file), b = read(twin);
        ASSERT_NE(a.pixels, nullptr);
        ASSERT_NE(b.pixels, nullptr);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(0, std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.width) * a.height * 3));
        std::free(a.pixels);
        std::free(b.pixels);
    }
    std::string dir_;
};

TEST_F(TextureFormats, EachVariantDecodesToItsBmp3Twin) {
    struct Case {
        const char* source;
        const char* args;  // ImageMagick's, ending in the file to write
    };
    const Case cases[] = {
        {"colour.ppm", "BMP:v5.bmp"},
        {"colour.ppm", "PNG24:rgb8.png"},
        {"colour.ppm", "-depth 16 PNG48:rgb16.png"},
        {"colour.ppm", "-interlace PNG PNG24:interlaced.png"},
        {"colour.ppm", "PNG8:palette.png"},
        {"colour.ppm", "-alpha set -channel A -evaluate set 40% +channel PNG32:alpha8.png"},
        {"colour.ppm", "-alpha set -channel A -evaluate set 40% +channel -depth 16 PNG64:alpha16.png"},
        {"grey.pgm", "-define png:color-type=0 PNG:grey8.png"},
        {"grey.pgm", "-depth 16 -define png:color-type=0 PNG:grey16.png"},
        {"grey.pgm", "-alpha set -channel A -evaluate set 70% +channel -define png:color-type=4 PNG:greyalpha.png"},
        {"bw.pgm", "-depth 1 -define png:color-type=0 PNG:bw1.png"},
    };
    for (const Case& c : cases) {
        const std::string args = c.args;
        const std::string file = args.substr(args.rfind(':') + 1);
        make(c.source, args, file);
        const std::string twin = make(c.source, "BMP3:twin-" + file + ".bmp", "twin-" + file + ".bmp");
        expectSamePixels(dir_ + "/" + file, twin);
    }
}

TEST_F(TextureFormats, JpegDecodesAsLibjpegDecodesIt) {
    for (const char* args : {"-quality 90 baseline.jpg", "-quality 90 -interlace Plane progressive.jpg",
                             "-sampling-factor 2x2 -quality 75 subsampled.jpg"}) {
        const std::string file = std::string(args).substr(std::string(args).rfind(' ') + 1);
        make("colour.ppm", args, file);
        // ImageMagick's own decoding, as the twin.
        const std::string twin = make(file, "BMP3:twin-" + file + ".bmp", "twin-" + file + ".bmp");
        expectSamePixels(dir_ + "/" + file, twin);
    }
    make("grey.pgm", "-quality 90 grey.jpg", "grey.jpg");
    expectSamePixels(dir_ + "/grey.jpg", make("grey.jpg", "-type truecolor BMP3:twin-grey.bmp", "twin-grey.bmp"));

    // CMYK is refused, with a way out.
    const std::string cmyk = make("colour.ppm", "-colorspace CMYK cmyk.jpg", "cmyk.jpg");
    Bitmap b;
    testing::internal::CaptureStderr();
    const DecodeResult r = readBitmap(cmyk.c_str(), b);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, BitmapStatus::conversionError);
    EXPECT_NE(r.reason.find("a CMYK JPEG, which this program does not read"), std::string::npos) << r.reason;
    EXPECT_EQ(b.pixels, nullptr);
}

// Damaged and hostile files fail with a reason and allocate no pixels; sizes
// are judged against the budget before anything is allocated.
TEST_F(TextureFormats, HostileFilesFailCleanly) {
    const std::string png = readFile(make("colour.ppm", "PNG24:ok.png", "ok.png"));
    const std::string jpeg = readFile(make("colour.ppm", "-quality 90 ok.jpg", "ok.jpg"));
    const std::string progressive = readFile(make("colour.ppm", "-interlace Plane p.jpg", "p.jpg"));
    // IHDR's width and height (bytes 16 to 23), and its CRC (bytes 29 to
    // 32, over its type and data) made anew unless `badCrc`.
    auto withSize = [&](uint32_t w, uint32_t h, bool badCrc = false) {
        std::string d = png;
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) d[at + i] = static_cast<char>(v >> (24 - 8 * i));
        };
        put(16, w);
        put(20, h);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(d.data() + 12), 17);
        put(29, static_cast<uint32_t>(badCrc ? crc ^ 1 : crc));
        return d;
    };
    // A JPEG's frame header: the height and width after SOF0's or SOF2's
    // marker, length and precision.
    auto jpegWithSize = [](std::string d, uint16_t w, uint16_t h) {
        for (size_t at = 2; at + 9 < d.size(); ++at) {
            if (static_cast<unsigned char>(d[at]) == 0xFF &&
                (static_cast<unsigned char>(d[at + 1]) == 0xC0 || static_cast<unsigned char>(d[at + 1]) == 0xC2)) {
                d[at + 5] = static_cast<char>(h >> 8);
                d[at + 6] = static_cast<char>(h);
                d[at + 7] = static_cast<char>(w >> 8);
                d[at + 8] = static_cast<char>(w);
                break;
            }
        }
        return d;
    };
    struct Case {
        const char* name;
        std::string data;
        size_t budget;
        BitmapStatus status;
        const char* reason;  // a part of it
        const char* warning = "";
    };
    const std::string multiScan = makeJpeg(64, 48, JpegScans::perComponent);
    const std::string big = readFile(make("colour.ppm", "-resize 400x300! -quality 90 big.jpg", "big.jpg"));
    const Case cases[] = {
        {"a good PNG", png, SIZE_MAX, BitmapStatus::ok, ""},
        {"a PNG cut short", png.substr(0, png.size() / 2), SIZE_MAX, BitmapStatus::conversionError, "PNG cut short"},
        {"a PNG's signature alone", png.substr(0, 8), SIZE_MAX, BitmapStatus::conversionError, "PNG cut short"},
        {"a PNG cut inside its signature", png.substr(0, 7), SIZE_MAX, BitmapStatus::conversionError, "PNG cut short"},
        {"a JPEG cut inside its start", jpeg.substr(0, 2), SIZE_MAX, BitmapStatus::conversionError, "JPEG cut short"},
        {"a JPEG cut in half", big.substr(0, big.size() / 2), SIZE_MAX, BitmapStatus::ok, "",
         "ends early: the rest is grey"},
        {"a progressive JPEG whose last scan repeats 495 times", withLastScanRepeated(progressive, 495), SIZE_MAX,
         BitmapStatus::conversionError, "repeat"},
        {"a sequential JPEG of one scan per component", multiScan, SIZE_MAX, BitmapStatus::ok, ""},
        // Its pixels fit, the coefficients its scans go through do not; said
        // so, not as libjpeg's "Backing store not supported".
        {"a sequential multi-scan JPEG whose coefficients are over the budget", jpegWithSize(multiScan, 12000, 10000),
         size_t{12000} * 10000 * 3 + 1000, BitmapStatus::outOfMemory, "coefficients its several scans"},
        {"a PNG whose header's CRC is wrong", withSize(7, 5, true), SIZE_MAX, BitmapStatus::conversionError, "CRC"},
        {"a PNG whose rows are fewer than it says", withSize(7, 6), SIZE_MAX, BitmapStatus::conversionError,
         "damaged PNG"},
        {"a PNG wider than any texture", withSize(100000, 1), SIZE_MAX, BitmapStatus::conversionError,
         "exceeds user limit"},
        {"a PNG over the budget", png, 100, BitmapStatus::outOfMemory, "of texture memory left"},
        {"a good JPEG", jpeg, SIZE_MAX, BitmapStatus::ok, ""},
        {"a JPEG's start alone", jpeg.substr(0, 4), SIZE_MAX, BitmapStatus::conversionError, "JPEG cut short"},
        {"a JPEG wider than any texture", jpegWithSize(jpeg, 60000, 5), SIZE_MAX, BitmapStatus::conversionError,
         "pixels a side"},
        {"a JPEG over the budget", jpeg, 100, BitmapStatus::outOfMemory, "of texture memory left"},
        // Its pixels fit, its coefficient buffers (2 bytes a sample of each
        // component) do not.
        {"a progressive JPEG whose coefficients are over the budget", jpegWithSize(progressive, 16000, 16000),
         size_t{16000} * 16000 * 3 + 1000, BitmapStatus::outOfMemory, "of texture memory left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        const DecodeResult r =
            decodeTexture(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size(), b, c.budget);
        EXPECT_EQ(r.status, c.status) << r.reason;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        EXPECT_EQ(r.warning, c.warning);
        if (c.status != BitmapStatus::ok) {
            EXPECT_EQ(b.pixels, nullptr);
        }
        std::free(b.pixels);
    }
}

// What a scene's reader says of a texture it cannot use names the file and
// what is wrong with it.
TEST_F(TextureFormats, TheReaderNamesTheFileAndWhy) {
    const std::string png = readFile(make("colour.ppm", "PNG24:ok.png", "ok.png"));
    writeFile(dir_ + "/cut.png", png.substr(0, png.size() - 30));
    testing::internal::CaptureStderr();
    loadScene("texture { " + dir_ + "/cut.png }\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Error: Image file conversion error."), std::string::npos) << errors;
    EXPECT_NE(errors.find("test.scn:1: texture '" + dir_ + "/cut.png': a PNG cut short: "), std::string::npos)
        << errors;
    // A JPEG that ends early is drawn as decoded, with a warning.
    const std::string jpeg = readFile(make("colour.ppm", "-resize 400x300! -quality 90 ok.jpg", "ok.jpg"));
    writeFile(dir_ + "/cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    testing::internal::CaptureStderr();
    loadScene("texture { " + dir_ + "/cut.jpg }\n");
    const std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_NE(warned.find("test.scn:1: warning: texture '" + dir_ + "/cut.jpg': ends early: the rest is grey"),
              std::string::npos)
        << warned;
}

// A decode asked to stop (a save under --watch, a new render in the page)
// ends at once, in every format, with nothing to say.
TEST_F(TextureFormats, ADecodeStopsWhenAsked) {
    const std::string files[] = {
        readFile(make("colour.ppm", "PNG24:ok.png", "ok.png")),
        readFile(make("colour.ppm", "-interlace Plane p.jpg", "p.jpg")),
        readFile(make("colour.ppm", "-quality 90 ok.jpg", "ok.jpg")),
        readFile(make("colour.ppm", "BMP3:ok.bmp", "ok.bmp")),
        readFile(make("colour.ppm", "-compress RLE -type palette BMP3:rle.bmp", "rle.bmp")),
    };
    requestWorkStop();
    for (const std::string& data : files) {
        Bitmap b;
        const DecodeResult r = decodeTexture(reinterpret_cast<const unsigned char*>(data.data()), data.size(), b);
        EXPECT_EQ(r.status, BitmapStatus::stopped) << r.reason;
        EXPECT_EQ(b.pixels, nullptr);
    }
    clearWorkStop();
    Bitmap b;
    EXPECT_EQ(decodeTexture(reinterpret_cast<const unsigned char*>(files[0].data()), files[0].size(), b).status,
              BitmapStatus::ok);
    std::free(b.pixels);
}

}  // namespace
