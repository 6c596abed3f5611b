/*
 * Encodes the frame buffer as an in-memory PNG with libpng, and chooses between PNG and PPM output
 * from the file name. formatPNG sends each row through a write callback that appends to a
 * std::string. It uses ppmSample, so both formats hold identical sample values. writeImage passes
 * the bytes to writeImageFile and treats an empty result as a failed encoding.
 */
#include "app/png.h"

#include <png.h>

#include <strings.h>

#include <cstring>
#include <vector>

#include "app/image_file.h"
#include "app/ppm.h"

namespace {

// libpng's write callback. The io pointer is the std::string given to png_set_write_fn, so each
// chunk libpng emits is appended to it in order.
void appendToString(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// The output goes to memory, so there is nothing to flush, but png_set_write_fn is still given a
// flush function.
void flushNothing(png_structp) {}

}  // namespace

std::string formatPNG(int width, int height, const Color (*pixels)[maxImageSize]) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // If either allocation fails, info stays null, so one check covers both failures.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return "";
    }
    // One row of packed RGB, three bytes per pixel, reused for every row; for example, a width of
    // 640 gives 1920 bytes.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    // libpng reports errors by jumping back here; only running out of memory
    // can get it there, since we write to memory.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    png_set_write_fn(png, &out, appendToString, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The buffer is indexed [x][y]. The outer loop over y therefore emits rows top first,
            // and each row gathers x across the columns.
            const Color& p = pixels[x][y];
            row[3 * static_cast<size_t>(x)] = static_cast<png_byte>(ppmSample(p.r));
            row[3 * static_cast<size_t>(x) + 1] = static_cast<png_byte>(ppmSample(p.g));
            row[3 * static_cast<size_t>(x) + 2] = static_cast<png_byte>(ppmSample(p.b));
        }
        png_write_row(png, row.data());
    }
    // Writes the closing chunk; after this, out holds the complete file.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool namesPNG(const char* fileName) {
    const size_t length = std::strlen(fileName);
    // Compares the last four characters without regard to case. "shot.PNG" matches, ".png" alone
    // matches, and a name shorter than four characters never does.
    return length >= 4 && strcasecmp(fileName + length - 4, ".png") == 0;
}

bool writeImage(const char* fileName, int width, int height, const Color (*pixels)[maxImageSize]) {
    if (!namesPNG(fileName)) return writePPM(fileName, width, height, pixels);
    const std::string png = formatPNG(width, height, pixels);
    // A finished PNG always contains its signature and header, so an empty string can only come
    // from formatPNG's failure paths.
    if (png.empty()) return imageNotWritten(fileName, "cannot encode: out of memory");
    return writeImageFile(fileName, png);
}
