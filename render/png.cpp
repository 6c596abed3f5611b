/*
 * Encodes a Frame as an 8-bit RGB, non-interlaced PNG through libpng, streaming each row into a
 * ByteSink by a custom write callback. The samples come from ppmSample, so the pixel values match
 * the PPM encoder's. Errors from libpng or from the sink unwind by longjmp to encodePNG, which
 * frees libpng's structures and returns false.
 */
#include "render/png.h"

#include <png.h>

#include <vector>

#include "render/ppm.h"

namespace {

void writeToSink(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<ByteSink*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in encodePNG, so a refused write ends the
    // encode with false.
    if (!out->write(data, length)) png_error(png, "the sink refused the bytes");
}

// The sink has no flush step, but a flush callback is passed to libpng all the same.
void flushNothing(png_structp) {}

// libpng's warnings are about our own writing, which gives none; silent.
void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

bool encodePNG(const Frame& frame, ByteSink& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    // If creating the write struct fails, no info struct is made, and both failures end here the
    // same way.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // The buffer holds three bytes per pixel, so a width of 640 gives 1920 bytes, reused for every
    // row.
    std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
    // libpng reports errors by jumping back here: out of memory, or the sink
    // refused bytes. Nothing between here and the jump owns anything.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, writeToSink, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const Color p = loadPixel(frame, x, y);
            row[3 * static_cast<size_t>(x)] = static_cast<png_byte>(ppmSample(p.r));
            row[3 * static_cast<size_t>(x) + 1] = static_cast<png_byte>(ppmSample(p.g));
            row[3 * static_cast<size_t>(x) + 2] = static_cast<png_byte>(ppmSample(p.b));
        }
        // Rows go to libpng one at a time, so the encoded image is never held whole in memory.
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
