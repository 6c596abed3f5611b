#include "scene/texture_decoders.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "util/work_stop.h"

// Decoding a PNG through libpng. libpng reports errors by a longjmp back to
// the setjmp in decodeWith: everything that lives across it is plain data
// (pointers, numbers, a fixed message buffer), no C++ object.

namespace {

// libpng's chunk-size limit for the chunks we keep (none but the image's
// own): large ancillary chunks are refused before they are read into memory.
constexpr png_alloc_size_t maxChunkBytes = 1 << 20;

struct PngReading {
    const unsigned char* data;
    size_t size;
    size_t at;
    char error[200];
    char warning[200];  // the last, which often says why the error came
    bool stopped;       // the work was asked to stop
    bool endedEarly;    // the file ended before the image did
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<PngReading*>(png_get_io_ptr(png));
    // Each piece of input is a moment to see whether the render still
    // wants this texture.
    if (workStopRequested()) {
        r->stopped = true;
        png_error(png, "stopped");
    }
    if (length > r->size - r->at) {
        r->endedEarly = true;
        png_error(png, "the file ends before its image data does");
    }
    std::memcpy(out, r->data + r->at, length);
    r->at += length;
}

void onError(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReading*>(png_get_error_ptr(png));
    std::snprintf(r->error, sizeof r->error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, say) do not stop the decoding; the
// last is kept for the error that may follow.
void onWarning(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReading*>(png_get_error_ptr(png));
    std::snprintf(r->warning, sizeof r->warning, "%s", message);
}

// What decodeWith found wrong, or nothing.
enum class PngOutcome { ok, malformed, tooLarge, noMemory };

// Decodes into rows of 8-bit RGB, bottom row first. Every allocation that
// outlives a possible longjmp is released by the caller.
PngOutcome decodeWith(png_structp png, png_infop info, PngReading& reading, size_t pixelBudget, unsigned char*& pixels,
                      png_bytep*& rows, uint32_t& width, uint32_t& height) {
    if (setjmp(png_jmpbuf(png))) return PngOutcome::malformed;
    png_set_read_fn(png, &reading, readFromMemory);
    png_set_user_limits(png, static_cast<png_uint_32>(maxBitmapSide), static_cast<png_uint_32>(maxBitmapSide));
    png_set_chunk_malloc_max(png, maxChunkBytes);
    // The image's colours as stored: no gamma, no colour profile.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    if (bytes > pixelBudget) return PngOutcome::tooLarge;

    // One conversion for every colour type and depth: 8-bit RGB.
    const png_byte colorType = png_get_color_type(png, info);
    png_set_scale_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    // Alpha, of the colour type or of a tRNS chunk, is dropped: the colours
    // are used as stored, not composited.
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 3) {
        png_error(png, "a colour form that does not convert to RGB");
    }
    pixels = static_cast<unsigned char*>(std::malloc(bytes));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (pixels == nullptr || rows == nullptr) return PngOutcome::noMemory;
    // Laid out as a bitmap is: the bottom row first.
    for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + static_cast<size_t>(height - 1 - y) * width * 3;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return PngOutcome::ok;
}

}  // namespace

DecodeResult decodePng(const unsigned char* data, size_t size, Bitmap& out, size_t pixelBudget) {
    out = Bitmap();
    PngReading reading{data, size, 0, "", "", false, false};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return DecodeResult{BitmapStatus::outOfMemory, "no memory to read a PNG"};
    }
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    uint32_t width = 0, height = 0;
    const PngOutcome outcome = decodeWith(png, info, reading, pixelBudget, pixels, rows, width, height);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    switch (outcome) {
    case PngOutcome::ok:
        out.width = static_cast<int32_t>(width);
        out.height = static_cast<int32_t>(height);
        out.pixels = pixels;
        return DecodeResult{};
    case PngOutcome::tooLarge:
        return pixelsOverBudget(width, height, pixelBudget);
    case PngOutcome::noMemory:
        std::free(pixels);
        return DecodeResult{BitmapStatus::outOfMemory, "no memory for its pixels"};
    case PngOutcome::malformed:
        break;
    }
    std::free(pixels);
    if (reading.stopped) return stoppedDecoding();
    std::string reason = std::string(reading.endedEarly ? "a PNG cut short: " : "a damaged PNG: ") + reading.error;
    if (reading.warning[0] != '\0') reason += std::string(" (") + reading.warning + ")";
    return DecodeResult{BitmapStatus::conversionError, reason};
}
