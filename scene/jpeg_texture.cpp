#include "scene/texture_decoders.h"

#include <setjmp.h>

// jpeglib.h wants size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

// Decoding a JPEG through libjpeg(-turbo) with its default decoding. Its
// errors end in a longjmp back to the setjmp in decodeWith: everything that
// lives across it is plain data, no C++ object.

namespace {

// A progressive JPEG may hold any number of scans, each a pass over all its
// coefficients: more than this is a file made to take forever.
constexpr int maxProgressiveScans = 500;
// Bytes per decoded sample that a progressive JPEG's coefficient buffers
// hold (one 16-bit coefficient per sample of each component).
constexpr size_t coefficientBytesPerSample = 2;

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    longjmp(errors->jump, 1);
}

// Warnings (a corrupt stretch of data, say) do not stop the decoding: the
// picture is what libjpeg makes of it.
void onMessage(j_common_ptr, int) {}

void countScans(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > maxProgressiveScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d progressive scans", maxProgressiveScans);
        longjmp(errors->jump, 1);
    }
}

enum class JpegOutcome { ok, malformed, tooLarge, notRgb, noMemory };

JpegOutcome decodeWith(jpeg_decompress_struct& d, JpegErrors& errors, jpeg_progress_mgr& progress,
                       const unsigned char* data, size_t size, size_t pixelBudget, unsigned char*& pixels,
                       uint32_t& width, uint32_t& height) {
    if (setjmp(errors.jump)) return JpegOutcome::malformed;
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    width = d.image_width;
    height = d.image_height;
    if (d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK) return JpegOutcome::notRgb;
    if (width > static_cast<uint32_t>(maxBitmapSide) || height > static_cast<uint32_t>(maxBitmapSide)) {
        return JpegOutcome::tooLarge;
    }
    // Its pixels, and for a progressive file its coefficients, held at once.
    const size_t samples = static_cast<size_t>(width) * height;
    const size_t bytes = samples * 3;
    const size_t coefficients =
        d.progressive_mode ? samples * static_cast<size_t>(d.num_components) * coefficientBytesPerSample : 0;
    if (bytes > pixelBudget || coefficients > pixelBudget - bytes) return JpegOutcome::tooLarge;
    d.mem->max_memory_to_use = static_cast<long>(pixelBudget - bytes);
    progress.progress_monitor = countScans;
    d.progress = &progress;
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    if (d.output_components != 3) return JpegOutcome::notRgb;
    pixels = static_cast<unsigned char*>(std::malloc(bytes));
    if (pixels == nullptr) return JpegOutcome::noMemory;
    // Laid out as a bitmap is: the bottom row first.
    while (d.output_scanline < height) {
        JSAMPROW row = pixels + static_cast<size_t>(height - 1 - d.output_scanline) * width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    return JpegOutcome::ok;
}

}  // namespace

DecodeResult decodeJpeg(const unsigned char* data, size_t size, Bitmap& out, size_t pixelBudget) {
    out = Bitmap();
    jpeg_decompress_struct d;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    errors.message[0] = '\0';
    d.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    unsigned char* pixels = nullptr;
    uint32_t width = 0, height = 0;
    const JpegOutcome outcome = decodeWith(d, errors, progress, data, size, pixelBudget, pixels, width, height);
    jpeg_destroy_decompress(&d);
    switch (outcome) {
    case JpegOutcome::ok:
        out.width = static_cast<int32_t>(width);
        out.height = static_cast<int32_t>(height);
        out.pixels = pixels;
        return DecodeResult{};
    case JpegOutcome::tooLarge:
        return width > static_cast<uint32_t>(maxBitmapSide) || height > static_cast<uint32_t>(maxBitmapSide)
                   ? sideTooLarge(width, height)
                   : pixelsOverBudget(width, height, pixelBudget);
    case JpegOutcome::notRgb:
        std::free(pixels);
        return DecodeResult{BitmapStatus::conversionError,
                            "a CMYK JPEG, which this program does not read; save it as RGB (ImageMagick 'convert "
                            "in.jpg -colorspace sRGB out.jpg')"};
    case JpegOutcome::noMemory:
        return DecodeResult{BitmapStatus::outOfMemory, "no memory for its pixels"};
    case JpegOutcome::malformed:
        break;
    }
    std::free(pixels);
    return DecodeResult{BitmapStatus::conversionError, std::string("a damaged JPEG: ") + errors.message};
}
