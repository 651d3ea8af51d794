/*
 * Supplies the button colours per role: three fixed palettes, and the primary one recoloured to a
 * given accent. For the latter, primaryIn takes the accent's hue and saturation, and
 * matchLuminance searches for the lightness at which each colour is as bright as its fixed
 * counterpart. Results stay in a process-wide cache behind a mutex, so calls may come from several
 * threads.
 */
#include "presentation/theme/tv_role_palette.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <cmath>

namespace kestro {

const TVRolePalette TVRolePalette::neutral{0xFF334155, 0xFF475569, 0xFF64748B, 0xFFCBD5E1};
const TVRolePalette TVRolePalette::primary{0xFF1E3A8A, 0xFF1D4ED8, 0xFF2563EB, 0xFFDBEAFE};
const TVRolePalette TVRolePalette::destructive{0xFF7F1D1D, 0xFF991B1B, 0xFFDC2626, 0xFFFECACA};

const TVRolePalette& TVRolePalette::forRole(DialogActionRole role) {
    switch (role) {
    case DialogActionRole::primary:
        return primary;
    case DialogActionRole::destructive:
        return destructive;
    case DialogActionRole::neutral:
        break;
    }
    // Reached for neutral and for a value outside the enumerators. The switch has no default, so a
    // compiler can warn about a role that is not handled.
    return neutral;
}

namespace {

struct Hsl {
    double hue;        // degrees, 0..360
    double saturation; // 0..1
    double lightness;  // 0..1
};

Hsl toHsl(QRgb color) {
    const double r = qRed(color) / 255.0;
    const double g = qGreen(color) / 255.0;
    const double b = qBlue(color) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    double hue = 0.0;
    if (delta > 0.0) {
        if (max == r) {
            // Adding 6 keeps the hue positive for reds with more blue than green: a quotient of
            // -0.5 becomes 5.5, or 330 degrees. A hue of -30 would fall into fromHsl's first
            // branch.
            hue = 60.0 * std::fmod((g - b) / delta + 6.0, 6.0);
        } else if (max == g) {
            hue = 60.0 * ((b - r) / delta + 2.0);
        } else {
            hue = 60.0 * ((r - g) / delta + 4.0);
        }
    }
    const double lightness = (max + min) / 2.0;
    const double saturation =
        lightness == 1.0 ? 0.0
                         : std::clamp(delta / (1.0 - std::abs(2.0 * lightness - 1.0)), 0.0, 1.0);
    // Black gives 0 / 0 above, and clamp passes the NaN through, so it becomes 0 here. White is
    // caught earlier by its lightness of 1.
    return Hsl{hue, std::isfinite(saturation) ? saturation : 0.0, lightness};
}

// An opaque colour from HSL, each channel rounded to 8 bits.
QRgb fromHsl(const Hsl& hsl) {
    const double chroma = (1.0 - std::abs(2.0 * hsl.lightness - 1.0)) * hsl.saturation;
    const double h = hsl.hue / 60.0;
    const double secondary = chroma * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
    const double match = hsl.lightness - chroma / 2.0;
    double r = 0, g = 0, b = 0;
    if (hsl.hue < 60.0) {
        r = chroma, g = secondary;
    } else if (hsl.hue < 120.0) {
        r = secondary, g = chroma;
    } else if (hsl.hue < 180.0) {
        g = chroma, b = secondary;
    } else if (hsl.hue < 240.0) {
        g = secondary, b = chroma;
    } else if (hsl.hue < 300.0) {
        r = secondary, b = chroma;
    } else {
        r = chroma, b = secondary;
    }
    const auto channel = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return qRgb(channel(r + match), channel(g + match), channel(b + match));
}

double linearise(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The colour of the accent's hue whose luminance matches the reference's.
QRgb matchLuminance(const Hsl& accent, QRgb reference) {
    const Hsl ref = toHsl(reference);
    // The smaller saturation keeps a grey accent grey and stops a vivid one from exceeding the
    // reference.
    const double saturation = std::min(accent.saturation, ref.saturation);
    const double target = relativeLuminance(reference);
    double lo = 0.0;
    double hi = 1.0;
    // Bisection works because luminance does not fall as lightness rises at a fixed hue and
    // saturation. After 24 halvings the interval is about 0.00000006 wide, far below one 8-bit
    // channel step.
    for (int step = 0; step < 24; ++step) {
        const double mid = (lo + hi) / 2.0;
        if (target > relativeLuminance(fromHsl(Hsl{accent.hue, saturation, mid}))) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return fromHsl(Hsl{accent.hue, saturation, (lo + hi) / 2.0});
}

} // namespace

double relativeLuminance(QRgb color) {
    return 0.2126 * linearise(qRed(color)) + 0.7152 * linearise(qGreen(color)) +
           0.0722 * linearise(qBlue(color));
}

TVRolePalette TVRolePalette::primaryIn(QRgb accent) {
    // Never cleared: one entry per distinct accent, and accents come from a small set.
    static QHash<QRgb, TVRolePalette> cache;
    static QMutex mutex;
    {
        QMutexLocker lock(&mutex);
        if (auto found = cache.constFind(accent); found != cache.constEnd())
            return *found;
    }
    // The accent's alpha is ignored here and the results are opaque, yet it is part of the cache
    // key.
    const Hsl hsl = toHsl(accent);
    const TVRolePalette palette{
        matchLuminance(hsl, primary.rest), matchLuminance(hsl, primary.hover),
        matchLuminance(hsl, primary.focus), matchLuminance(hsl, primary.label)};
    // The lock is not held during the search, so two threads may compute the same accent; the
    // second insert replaces an equal value.
    QMutexLocker lock(&mutex);
    cache.insert(accent, palette);
    return palette;
}

} // namespace kestro
