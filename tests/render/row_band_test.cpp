// A band of rows rendered on its own is those rows of the whole picture, bit
// for bit, though the anti-aliasing pass compares each pixel with the row
// above as it has already left it. Runs under ThreadSanitizer too.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_loop.h"
#include "render/render_state.h"
#include "render/row_band.h"
#include "test_support.h"
#include "trace/prepare.h"

namespace {

using RowBandTest = FreshStateTest;

TEST_F(RowBandTest, BandsAreTheWholePicturesRows) {
    struct Case {
        const char* scene;
        int width, height;
        int workers;
    };
    const Case cases[] = {{"showcase", 40, 30, 1}, {"glass", 37, 41, 2}, {"mirrors", 32, 24, 3}, {"floor", 45, 20, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " at " + std::to_string(c.width) + "x" + std::to_string(c.height));
        loadSceneFile(sourcePath(std::string("examples/scenes/") + c.scene + ".scn"));
        prepareScene();
        renderWorkers = c.workers;
        resetRenderState();
        imageWidth = c.width;
        imageHeight = c.height;
        renderImage();
        const std::vector<Color> whole = framePixels(c.width, c.height);
        // Every row on its own, and bands across the picture's edges.
        std::vector<std::pair<int, int>> bands;
        for (int y = 0; y < c.height; ++y) bands.emplace_back(y, y);
        bands.insert(bands.end(), {{0, c.height - 1}, {0, 4}, {5, c.height / 2}, {c.height / 2 + 1, c.height - 1}});
        for (const auto& [first, last] : bands) {
            SCOPED_TRACE("rows " + std::to_string(first) + "-" + std::to_string(last));
            resetRenderState();
            imageWidth = c.width;
            imageHeight = last - first + 1;
            ASSERT_TRUE(renderRowBand(sceneCamera(), imageFrame(), RowBand{first, last, c.height}));
            for (int y = first; y <= last; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const Color band = loadPixel(x, y - first);
                    ASSERT_TRUE(sameBits(band, whole[static_cast<size_t>(x) * c.height + y])) << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
