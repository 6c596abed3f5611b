#pragma once

// A linear RGB colour with a weight, alpha. Every arithmetic result and every
// assignment cuts components above 1.0 down to 1.0 (there is no lower bound);
// the copy constructor and premultiply() keep values exactly as they are.
class Color {
public:
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double alpha = 1.0;

    Color() = default;
    Color(double r_, double g_, double b_, double alpha_) : r(r_), g(g_), b(b_), alpha(alpha_) { clamp(); }
    Color(const Color&) = default;
    Color& operator=(const Color& c) {
        r = c.r;
        g = c.g;
        b = c.b;
        alpha = c.alpha;
        clamp();
        return *this;
    }
    virtual ~Color() = default;

    // Only values that compare greater than 1.0 change: 1.0, negatives and
    // not-a-number stay.
    [[gnu::always_inline]] void clamp() {
        if (r > 1.0) r = 1.0;
        if (g > 1.0) g = 1.0;
        if (b > 1.0) b = 1.0;
        if (alpha > 1.0) alpha = 1.0;
    }

    bool operator==(const Color& c) const { return r == c.r && g == c.g && b == c.b && alpha == c.alpha; }

    // Scales the colour, not its weight.
    Color operator*(double k) const { return Color(k * r, k * g, k * b, alpha); }
    Color scaleAlpha(double k) const { return Color(r, g, b, k * alpha); }

    // Adds the two colours, each weighted by its own alpha, and combines the
    // weights as independent coverages. The sum is not divided by the new alpha.
    Color blend(const Color& c) const {
        return Color(r * alpha + c.r * c.alpha, g * alpha + c.g * c.alpha, b * alpha + c.b * c.alpha,
                     1.0 - (1.0 - alpha) * (1.0 - c.alpha));
    }

    // Folds the weight into the colour: the final form written to an image.
    void premultiply() {
        r = r * alpha;
        g = g * alpha;
        b = b * alpha;
        alpha = 1.0;
    }
};

inline Color operator*(double k, const Color& c) { return c * k; }

// The colour with components above 1.0 cut to 1.0, as an assignment leaves
// it. Spelled out where it matters: `Color c = x;` copies without clamping.
inline Color clamped(const Color& c) {
    Color out;
    out = c;
    return out;
}
