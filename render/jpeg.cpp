#include "render/jpeg.h"

#include <setjmp.h>

// jpeglib.h wants size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <vector>

#include "render/ppm.h"

// libjpeg reports errors by a longjmp back to the setjmp in encodeJPEG:
// everything that lives across it is plain data or made before it.

namespace {

// How many bytes the encoder hands the sink at a time.
constexpr size_t chunkBytes = 64 * 1024;

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void onError(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void onMessage(j_common_ptr, int) {}

// The destination: a buffer that is handed to the sink whenever it fills.
struct SinkDestination {
    jpeg_destination_mgr manager;
    ByteSink* out;
    JpegErrors* errors;
    JOCTET buffer[chunkBytes];
};

void startDestination(j_compress_ptr c) {
    auto* d = reinterpret_cast<SinkDestination*>(c->dest);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = chunkBytes;
}

boolean emptyDestination(j_compress_ptr c) {
    auto* d = reinterpret_cast<SinkDestination*>(c->dest);
    if (!d->out->write(d->buffer, chunkBytes)) longjmp(d->errors->jump, 1);
    startDestination(c);
    return TRUE;
}

void finishDestination(j_compress_ptr c) {
    auto* d = reinterpret_cast<SinkDestination*>(c->dest);
    const size_t used = chunkBytes - d->manager.free_in_buffer;
    if (used > 0 && !d->out->write(d->buffer, used)) longjmp(d->errors->jump, 1);
}

}  // namespace

bool encodeJPEG(const Frame& frame, int quality, ByteSink& out) {
    jpeg_compress_struct c{};
    JpegErrors errors{};
    c.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    std::vector<JSAMPLE> row(static_cast<size_t>(frame.width) * 3);
    std::vector<SinkDestination> destination(1);
    destination[0].out = &out;
    destination[0].errors = &errors;
    destination[0].manager.init_destination = startDestination;
    destination[0].manager.empty_output_buffer = emptyDestination;
    destination[0].manager.term_destination = finishDestination;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    c.dest = &destination[0].manager;
    c.image_width = static_cast<JDIMENSION>(frame.width);
    c.image_height = static_cast<JDIMENSION>(frame.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // 4:4:4: every component at full resolution.
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    // The same bytes on every machine: the exact integer transform.
    c.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const Color p = loadPixel(frame, x, y);
            row[3 * static_cast<size_t>(x)] = static_cast<JSAMPLE>(ppmSample(p.r));
            row[3 * static_cast<size_t>(x) + 1] = static_cast<JSAMPLE>(ppmSample(p.g));
            row[3 * static_cast<size_t>(x) + 2] = static_cast<JSAMPLE>(ppmSample(p.b));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}
