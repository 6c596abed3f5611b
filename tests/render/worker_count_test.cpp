// Any number of render workers gives the same picture, bit for bit. Runs
// under ThreadSanitizer too.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_loop.h"
#include "render/render_state.h"
#include "test_support.h"
#include "trace/prepare.h"

namespace {

using RenderLoopTest = FreshStateTest;

// Any number of workers renders the same frame buffer, bit for bit, and the
// same progress: the anti-aliasing pass, whose decisions read pixels it has
// already replaced, included.
TEST_F(RenderLoopTest, SameBytesForEveryWorkerCount) {
    struct Case {
        const char* scene;
        int size;
    };
    const Case cases[] = {{"showcase", 7}, {"showcase", 61}, {"mirrors", 45}, {"glass", 299}, {"shapes", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " at " + std::to_string(c.size));
        loadSceneFile(sourcePath(std::string("examples/scenes/") + c.scene + ".scn"));
        prepareScene();
        std::vector<Color> reference;
        int referenceCount = 0;
        for (const int workers : {1, 2, 3, 8}) {
            SCOPED_TRACE(std::to_string(workers) + " workers");
            resetRenderState();
            imageWidth = imageHeight = c.size;
            renderWorkers = workers;
            renderImage();
            EXPECT_EQ(currentRow, c.size);
            const std::vector<Color> pixels = framePixels(c.size, c.size);
            if (workers == 1) {
                reference = pixels;
                referenceCount = pixelsDone;
                continue;
            }
            EXPECT_EQ(pixelsDone, referenceCount);
            for (size_t i = 0; i < pixels.size(); ++i) {
                ASSERT_TRUE(sameBits(pixels[i], reference[i])) << "pixel " << i / c.size << ", " << i % c.size;
            }
        }
    }
}

}  // namespace
