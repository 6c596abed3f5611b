// Feeds arbitrary bytes to the texture decoders (BMP, PNG, JPEG, chosen by
// content as a texture file's are).
#include <cstdint>
#include <cstdlib>

#include "scene/texture_decoders.h"

namespace {

// What one texture may take here, well within the fuzzer's memory limit.
constexpr size_t pixelBudget = size_t{256} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap bitmap;
    if (decodeTexture(data, size, bitmap, pixelBudget).status == BitmapStatus::ok) {
        // Touch every byte the decoder claims to have produced.
        unsigned sum = 0;
        const size_t bytes = static_cast<size_t>(bitmap.width) * bitmap.height * 3;
        for (size_t i = 0; i < bytes; ++i) sum += bitmap.pixels[i];
        if (sum == 0xFFFFFFFFu) std::abort();
        std::free(bitmap.pixels);
    }
    return 0;
}
