#include "render/image_output.h"

#include "render/image_format.h"
#include "render/ppm.h"
#include "util/printable.h"
#include "util/report.h"
#if GLINTBOX_IMAGE_ENCODERS
#include "render/png.h"
#endif

namespace {

// Encodes the picture into `out`; "" when done, else why not.
std::string encode(ImageFormat format, const Frame& frame, const ImageOptions& options, ByteSink& out) {
    switch (format) {
    case ImageFormat::ppm:
        return encodePPM(frame, out) ? "" : "cannot encode the image";
    case ImageFormat::png:
#if GLINTBOX_IMAGE_ENCODERS
        return encodePNG(frame, out) ? "" : "cannot encode the image: out of memory";
#else
        // The page makes its PNG from the canvas.
        return "this build writes no PNG";
#endif
    case ImageFormat::jpeg:
#if GLINTBOX_IMAGE_ENCODERS
        return encodeJPEG(frame, options.jpegQuality, out) ? "" : "cannot encode the image: out of memory";
#else
        (void)options;
        return "this build writes no JPEG";
#endif
    }
    return "no encoder for this format";
}

}  // namespace

void reportImageNotWritten(const char* fileName, const FileWriteResult& result) {
    const std::string shown = printable(fileName);
    if (!result.opened) reportConsole("error opening file " + shown);
    reportNote(shown + ": " + result.why);
}

bool writeImage(const char* fileName, const Frame& frame, const ImageOptions& options) {
    SafeFileWriter writer(fileName);
    FileWriteResult result;
    if (!writer.good()) {
        result = writer.finish();
    } else if (const std::string problem =
                   encode(options.format.value_or(formatForName(fileName)), frame, options, writer);
               problem.empty() || !writer.good()) {
        result = writer.finish();
    } else {
        // The encoder gave up while the file took every byte: nothing is put
        // in place (the writer removes what it wrote).
        result.opened = true;
        result.why = problem;
    }
    if (!result.written) reportImageNotWritten(fileName, result);
    return result.written;
}
