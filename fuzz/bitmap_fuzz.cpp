// Feeds arbitrary bytes to the bitmap decoder.
#include <cstdint>
#include <cstdlib>

#include "scene/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap bitmap;
    if (decodeBitmap(data, size, bitmap).status == BitmapStatus::ok) {
        // Touch every byte the decoder claims to have produced.
        unsigned sum = 0;
        const size_t bytes = static_cast<size_t>(bitmap.width) * bitmap.height * 3;
        for (size_t i = 0; i < bytes; ++i) sum += bitmap.pixels[i];
        if (sum == 0xFFFFFFFFu) std::abort();
        std::free(bitmap.pixels);
    }
    return 0;
}
