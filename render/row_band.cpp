#include "render/row_band.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "render/render_loop.h"
#include "render/render_workers.h"
#include "trace/trace.h"
#include "util/report.h"

// The whole picture's anti-aliasing pass renders a pixel again when it
// differs from a neighbour, and it compares with the neighbours above and to
// the left as that pass has already left them (replaced or not). So a band's
// first row depends on the row above it as anti-aliased, which depends on
// the row above that, and so on: the band has to follow the pass from
// higher up. It need not follow it from the top. Every pixel ends either as
// its one-ray colour b or as its nine-ray colour a; where it is not known
// which, a comparison with it is still decided when b and a both equal, or
// both differ from, what it is compared with. So the pass is followed from
// `margin` rows above the band, the row above those taken as "b or a" for
// every pixel; a pixel whose decision stays open is "b or a" in turn (known
// all the same when its a equals its b). When every pixel of the band is
// known, it is exactly the whole picture's; when not, the margin doubles,
// up to the top of the picture, where nothing is open.

namespace {

// Runs work(row) for each row of [begin, end) on the render's workers.
template <typename Work>
void forRows(int begin, int end, const Work& work) {
    std::atomic<int> next{begin};
    onWorkers(renderWorkerCount(), [&](int) {
        for (int y; (y = next.fetch_add(1)) < end && !traceStopRequested();) work(y);
    });
}

// What the pass leaves in a pixel: known, or either of its two colours.
enum class Left : unsigned char { base, again, open };

class BandPass {
public:
    BandPass(const Camera& camera, int width, int height, int top, int bottom)
        : camera_(camera),
          width_(width),
          height_(height),
          low_(std::max(top - 1, 0)),
          high_(std::min(bottom + 1, height - 1)),
          top_(top),
          base_(cells()),
          again_(cells()),
          haveAgain_(cells(), 0),
          left_(cells(), Left::base) {}

    // Follows the pass over rows top..bottom; false when stopped.
    bool run(int bottom) {
        forRows(low_, high_ + 1, [&](int y) {
            for (int x = 0; x < width_; ++x) at(base_, x, y) = passPixel(camera_, width_, height_, x, y);
        });
        if (traceStopRequested()) return false;
        // The nine-ray colours wherever a decision may want them: the open
        // row above, and pixels with a neighbour of another colour. (Others
        // are made as the pass finds it needs them.)
        const bool openRow = top_ > 0;
        forRows(low_, bottom + 1, [&](int y) {
            for (int x = 0; x < width_; ++x) {
                if ((openRow && y == low_) || baseDiffers(x, y)) makeAgain(x, y);
            }
        });
        if (traceStopRequested()) return false;
        if (openRow) {
            for (int x = 0; x < width_; ++x) {
                at(left_, x, low_) = at(again_, x, low_) == at(base_, x, low_) ? Left::base : Left::open;
            }
        }
        for (int y = top_; y <= bottom; ++y) {
            for (int x = 0; x < width_; ++x) decide(x, y);
            if (traceStopRequested()) return false;
        }
        return true;
    }

    // Whether every pixel of rows first..last is known, and then its colour.
    bool known(int x, int y) const { return at(left_, x, y) != Left::open; }
    Color colour(int x, int y) const { return at(left_, x, y) == Left::again ? at(again_, x, y) : at(base_, x, y); }

private:
    size_t cells() const { return static_cast<size_t>(high_ - low_ + 1) * static_cast<size_t>(width_); }
    template <typename T>
    T& at(std::vector<T>& v, int x, int y) {
        return v[static_cast<size_t>(y - low_) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    }
    template <typename T>
    const T& at(const std::vector<T>& v, int x, int y) const {
        return v[static_cast<size_t>(y - low_) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    }

    bool baseDiffers(int x, int y) const {
        const Color& reference = at(base_, x, y);
        for (int ny = std::max(y - 1, low_); ny <= std::min(y + 1, high_); ++ny) {
            for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width_ - 1); ++nx) {
                if (!(at(base_, nx, ny) == reference)) return true;
            }
        }
        return false;
    }

    void makeAgain(int x, int y) {
        if (at(haveAgain_, x, y) != 0) return;
        at(again_, x, y) = antialiasedPixel(camera_, width_, height_, x, y);
        at(haveAgain_, x, y) = 1;
    }

    // Whether neighbour (nx, ny) differs from `reference` as the pass sees
    // it: 1 yes, 0 no, -1 open.
    int differs(int nx, int ny, bool passed, const Color& reference) const {
        if (!passed) return at(base_, nx, ny) == reference ? 0 : 1;
        switch (at(left_, nx, ny)) {
        case Left::base:
            return at(base_, nx, ny) == reference ? 0 : 1;
        case Left::again:
            return at(again_, nx, ny) == reference ? 0 : 1;
        default: {
            const bool baseDiffers = !(at(base_, nx, ny) == reference);
            const bool againDiffers = !(at(again_, nx, ny) == reference);
            return baseDiffers == againDiffers ? (baseDiffers ? 1 : 0) : -1;
        }
        }
    }

    // The pass at (x, y): the row above and the pixel to the left as it
    // left them, the rest as the passes computed them.
    void decide(int x, int y) {
        const Color reference = at(base_, x, y);
        int verdict = 0;
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height_ - 1) && verdict != 1; ++ny) {
            for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width_ - 1); ++nx) {
                const bool passed = ny < y || (ny == y && nx < x);
                const int d = differs(nx, ny, passed, reference);
                if (d == 1) {
                    verdict = 1;
                    break;
                }
                if (d == -1) verdict = -1;
            }
        }
        if (verdict == 0) {
            at(left_, x, y) = Left::base;
            return;
        }
        makeAgain(x, y);
        if (verdict == 1) {
            at(left_, x, y) = Left::again;
        } else {
            at(left_, x, y) = at(again_, x, y) == reference ? Left::base : Left::open;
        }
    }

    const Camera camera_;
    const int width_, height_;
    const int low_, high_;  // the rows held: the open one above, and the one below the band
    const int top_;         // the first row the pass is followed from
    std::vector<Color> base_, again_;
    std::vector<unsigned char> haveAgain_;
    std::vector<Left> left_;
};

}  // namespace

size_t rowBandBytes(int width, const RowBand& band) {
    const size_t rows = static_cast<size_t>(band.last - band.first + 1) + 3;
    return rows * static_cast<size_t>(width) * (2 * sizeof(Color) + 2);
}

bool renderRowBand(const Camera& camera, const Frame& frame, const RowBand& band) {
    for (int margin = 0;; margin = std::max(2 * margin, 1)) {
        const int top = std::max(band.first - margin, 0);
        std::optional<BandPass> pass;
        try {
            pass.emplace(camera, frame.width, band.height, top, band.last);
        } catch (const std::bad_alloc&) {
            reportNote("rows " + std::to_string(band.first) + "-" + std::to_string(band.last) +
                       ": no memory to follow the anti-aliasing pass from row " + std::to_string(top) +
                       "; render fewer rows at a time");
            return false;
        }
        if (!pass->run(band.last)) return false;
        bool allKnown = true;
        for (int y = band.first; y <= band.last && allKnown; ++y) {
            for (int x = 0; x < frame.width && allKnown; ++x) allKnown = pass->known(x, y);
        }
        if (!allKnown && top > 0) continue;
        for (int y = band.first; y <= band.last; ++y) {
            for (int x = 0; x < frame.width; ++x) storePixel(frame, x, y - band.first, pass->colour(x, y));
            pixelsDone += frame.width;
        }
        return true;
    }
}
