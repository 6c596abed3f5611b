#include "scene/texture_decoders.h"

#include <setjmp.h>

// jpeglib.h wants size_t and FILE declared before it.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

#include "util/work_stop.h"

// Decoding a JPEG through libjpeg(-turbo) with its default decoding. Its
// errors end in a longjmp back to the setjmp in decodeWith: everything that
// lives across it is plain data, no C++ object.

namespace {

// A progressive JPEG may hold any number of scans, each a pass over some of
// its coefficients: more than this is a file made to take forever.
constexpr int maxProgressiveScans = 500;
// The work of a multi-scan file's scans, counted in coefficients visited
// (each scan's blocks times its spectral band), may be this many times its
// coefficients: a usual progressive file visits each about twice; one whose
// refinement scans repeat visits them hundreds of times.
constexpr uint64_t maxCoefficientVisits = 16;
// Room for libjpeg's own buffers beside the coefficients.
constexpr size_t workingBytes = size_t{1} << 20;

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool stopped;     // the work was asked to stop
    bool endedEarly;  // the data ended before the picture did
    // The scans' work so far, its bound, and the scan last counted.
    uint64_t visits;
    uint64_t maxVisits;
    int scanCounted;
};

JpegErrors& errorsOf(j_common_ptr info) { return *reinterpret_cast<JpegErrors*>(info->err); }

[[noreturn]] void fail(j_common_ptr info, const char* message) {
    JpegErrors& errors = errorsOf(info);
    std::snprintf(errors.message, sizeof errors.message, "%s", message);
    longjmp(errors.jump, 1);
}

void onError(j_common_ptr info) {
    JpegErrors& errors = errorsOf(info);
    if (info->err->msg_code == JERR_NO_BACKING_STORE) {
        fail(info, "its scans need more memory for their coefficients than the texture memory left");
    }
    info->err->format_message(info, errors.message);
    longjmp(errors.jump, 1);
}

// Warnings do not stop the decoding (a corrupt stretch of data, say: the
// picture is what libjpeg makes of it), but for two: data that ends early
// is said, and scans that repeat or go back over bits already refined are
// the damage they are (a file made to take long).
void onMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    if (info->err->msg_code == JWRN_JPEG_EOF) errorsOf(info).endedEarly = true;
    if (info->err->msg_code == JWRN_BOGUS_PROGRESSION) {
        fail(info, "its progressive scans repeat or go back over refined bits (a file made to take long)");
    }
}

// Called as the scans are read: stops when the render is stopped, when
// there are too many scans, or when the scans' work passes its bound.
void watchScans(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    JpegErrors& errors = errorsOf(info);
    if (workStopRequested()) {
        errors.stopped = true;
        fail(info, "stopped");
    }
    if (d->input_scan_number > maxProgressiveScans) fail(info, "it has more than 500 progressive scans");
    if (d->input_scan_number == errors.scanCounted || d->comps_in_scan <= 0) return;
    errors.scanCounted = d->input_scan_number;
    uint64_t blocks = 0;
    for (int i = 0; i < d->comps_in_scan; ++i) {
        const jpeg_component_info* c = d->cur_comp_info[i];
        blocks += static_cast<uint64_t>(c->width_in_blocks) * c->height_in_blocks;
    }
    const int band = d->progressive_mode ? d->Se - d->Ss + 1 : DCTSIZE2;
    errors.visits += blocks * static_cast<uint64_t>(band > 0 ? band : 1);
    if (errors.visits > errors.maxVisits) {
        fail(info, "its scans go over its coefficients more than 16 times (a file made to take long)");
    }
}

// The bytes of the coefficient buffers a multi-scan file is decoded
// through: every component's blocks, padded as libjpeg pads them.
size_t coefficientBytes(const jpeg_decompress_struct& d) {
    size_t bytes = 0;
    for (int i = 0; i < d.num_components; ++i) {
        const jpeg_component_info& c = d.comp_info[i];
        const size_t across = (c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
        const size_t down = (c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
}

enum class JpegOutcome { ok, malformed, tooLarge, coefficientsTooLarge, notRgb, noMemory };

JpegOutcome decodeWith(jpeg_decompress_struct& d, JpegErrors& errors, jpeg_progress_mgr& progress,
                       const unsigned char* data, size_t size, size_t pixelBudget, unsigned char*& pixels,
                       uint32_t& width, uint32_t& height, size_t& coefficients) {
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
    // Its pixels, and for a file of several scans (progressive, or
    // sequential with a scan per component) its coefficients, held at once.
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    if (bytes > pixelBudget) return JpegOutcome::tooLarge;
    const bool multiScan = jpeg_has_multiple_scans(&d);
    coefficients = multiScan ? coefficientBytes(d) : 0;
    if (coefficients + workingBytes > pixelBudget - bytes) {
        if (multiScan) return JpegOutcome::coefficientsTooLarge;
    }
    d.mem->max_memory_to_use = static_cast<long>(std::min<size_t>(pixelBudget - bytes, LONG_MAX));
    uint64_t allCoefficients = 0;
    for (int i = 0; i < d.num_components; ++i) {
        allCoefficients +=
            static_cast<uint64_t>(d.comp_info[i].width_in_blocks) * d.comp_info[i].height_in_blocks * DCTSIZE2;
    }
    errors.maxVisits = maxCoefficientVisits * allCoefficients;
    progress.progress_monitor = watchScans;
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

std::string mebibytes(size_t bytes) { return std::to_string((bytes + (size_t{1} << 20) - 1) >> 20) + " MiB"; }

}  // namespace

DecodeResult decodeJpeg(const unsigned char* data, size_t size, Bitmap& out, size_t pixelBudget) {
    out = Bitmap();
    jpeg_decompress_struct d;
    JpegErrors errors;
    std::memset(&errors, 0, sizeof errors);
    errors.scanCounted = -1;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    d.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    unsigned char* pixels = nullptr;
    uint32_t width = 0, height = 0;
    size_t coefficients = 0;
    const JpegOutcome outcome =
        decodeWith(d, errors, progress, data, size, pixelBudget, pixels, width, height, coefficients);
    jpeg_destroy_decompress(&d);
    switch (outcome) {
    case JpegOutcome::ok:
        out.width = static_cast<int32_t>(width);
        out.height = static_cast<int32_t>(height);
        out.pixels = pixels;
        if (errors.endedEarly) return DecodeResult{BitmapStatus::ok, "", "ends early: the rest is grey"};
        return DecodeResult{};
    case JpegOutcome::tooLarge:
        return width > static_cast<uint32_t>(maxBitmapSide) || height > static_cast<uint32_t>(maxBitmapSide)
                   ? sideTooLarge(width, height)
                   : pixelsOverBudget(width, height, pixelBudget);
    case JpegOutcome::coefficientsTooLarge:
        return DecodeResult{BitmapStatus::outOfMemory,
                            "its " + std::to_string(width) + " × " + std::to_string(height) + " pixels (" +
                                mebibytes(static_cast<size_t>(width) * height * 3) +
                                ") and the coefficients its several scans are decoded through (" +
                                mebibytes(coefficients) + ") are more than the " + mebibytes(pixelBudget) +
                                " of texture memory left"};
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
    if (errors.stopped) return stoppedDecoding();
    const char* what = errors.endedEarly ? "a JPEG cut short: " : "a damaged JPEG: ";
    return DecodeResult{BitmapStatus::conversionError, what + std::string(errors.message)};
}
