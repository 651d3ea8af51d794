/*
 * Turns the user's subtitle size, height and delay into preference writes and into the numbers
 * libmpv and the app's overlay need. The notifier reads the store once at construction; each later
 * change is clamped, written and then published. The free functions are pure: a style yields
 * "sub-scale" and "sub-margin-y" together, because the margin is worked out from the scale text
 * the engine receives. The overlay's resting height comes from the same margin search, so both
 * renderers rest text on the same line. Bitmap subtitles take their lift through "sub-pos"
 * instead.
 */
#include "domain/subtitle/subtitle_style.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/engine_build/engine_versions.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "domain/subtitle/subtitle_providers.h"
#include "player/models/value_text.h"

namespace kestro {

namespace {

constexpr double kScriptLines = 288;  // libmpv's plain-text libass script height
constexpr double kReferenceLines = 720; // "sub-margin-y" is in lines of a 720-line picture
constexpr double kBottomBand = 160;

// libmpv keeps its float options in single precision.
double float32(double x) {
    return static_cast<float>(x);
}

// Goes through the two-decimal text so the margin search multiplies by the number the engine
// parses: a scale of 1.234 counts as 1.23 here.
double subScaleFloat(double scale) {
    return float32(mpvSubScaleValue(scale).toDouble());
}

// The margin to give and the margin that results: (value for an engine that scales the margin
// with "sub-scale", script lines libass draws at). The nearest of the few candidates around
// t / s wins, the earlier on a tie.
std::pair<int, int> plainTextMargin(const SubtitleStyle& style) {
    // At the default 0.06 the target is 17.28 lines, and scale 1.0 gives {17, 17}. At scale 1.5
    // base is 11: candidate 11 gives 16.5, rounded to 16, and candidate 12 gives 18, which is
    // nearer, so the result is {12, 18}.
    const double target = style.verticalPositionPercent * kScriptLines;
    const double scale = subScaleFloat(style.fontScale);
    // Guards the division below; a style resting on the bottom edge needs no search.
    if (target <= 0 || scale <= 0)
        return {0, 0};
    const double base = std::floor(target / scale);
    std::optional<std::pair<int, int>> best;
    double bestDistance = 0;
    for (double i = base - 1; i <= base + 2; ++i) {
        // With a target smaller than the scale, base is 0 and the first candidate would be -1.
        // Base itself is never negative for a finite ratio, so at least one candidate remains for
        // the dereference after the loop.
        if (i < 0)
            continue;
        // Narrowed to single precision before rounding, since a product close to a half could
        // otherwise land on the other neighbour than in the engine.
        const double margin = mpvLrint(float32(i * scale));
        const double distance = std::abs(margin - target);
        if (!best || distance < bestDistance) {
            best = std::pair{int(i), int(margin)};
            bestDistance = distance;
        }
    }
    return *best;
}

} // namespace

// A field counts as changed when its optional is set, so an explicit 0 replaces the old value.
// Nothing is clamped here; callers do that afterwards.
SubtitleStyle SubtitleStyle::copyWith(const Changes& changes) const {
    return {changes.fontScale.value_or(fontScale),
            changes.verticalPositionPercent.value_or(verticalPositionPercent),
            changes.delayMs.value_or(delayMs)};
}

SubtitleStyle SubtitleStyle::clamp() const {
    return {std::clamp(fontScale, 0.5, 2.0), std::clamp(verticalPositionPercent, 0.0, 0.3),
            std::clamp(delayMs, -60'000, 60'000)};
}

QString SubtitleStyle::toString() const {
    return QStringLiteral("SubtitleStyle(fontScale: ") + velune::value_text::of(fontScale) +
           QStringLiteral(", verticalPositionPercent: ") +
           velune::value_text::of(verticalPositionPercent) + QStringLiteral(", delayMs: ") +
           QString::number(delayMs) + QLatin1Char(')');
}

size_t qHash(const SubtitleStyle& style, size_t seed) {
    return qHashMulti(seed, style.fontScale, style.verticalPositionPercent, style.delayMs);
}

// The base starts with the default style, which the stored one replaces before construction ends.
// The store is kept by reference and must outlive the notifier.
SubtitleStyleNotifier::SubtitleStyleNotifier(PreferencesStore& store, QObject* parent)
    : Notifier<SubtitleStyle>(SubtitleStyle{}, parent), store_(store) {
    const SubtitleStyle defaults;
    publish(SubtitleStyle{
        store_.getDouble(SubtitleStyle::kFontScaleKey).value_or(defaults.fontScale),
        store_.getDouble(SubtitleStyle::kVerticalPositionKey)
            .value_or(defaults.verticalPositionPercent),
        // Clamped as a 64-bit number first: a stored value beyond an int stays at the limit.
        int(std::clamp<qint64>(store_.getInt(SubtitleStyle::kDelayKey).value_or(defaults.delayMs),
                               -60'000, 60'000))}
                .clamp());
}

QCoro::Task<> SubtitleStyleNotifier::setFontScale(double scale) {
    QCoro::Task<> applying = apply({.fontScale = scale});
    co_await std::move(applying);
}

QCoro::Task<> SubtitleStyleNotifier::setVerticalPositionPercent(double fraction) {
    QCoro::Task<> applying = apply({.verticalPositionPercent = fraction});
    co_await std::move(applying);
}

QCoro::Task<> SubtitleStyleNotifier::setDelayMs(int delayMs) {
    QCoro::Task<> applying = apply({.delayMs = delayMs});
    co_await std::move(applying);
}

// Writes only the first field that is set, so each setter passes exactly one. The value is clamped
// before it is stored: setFontScale(3.0) both saves and publishes 2.0.
QCoro::Task<> SubtitleStyleNotifier::apply(SubtitleStyle::Changes changes) {
    const SubtitleStyle next = state().copyWith(changes).clamp();
    if (changes.fontScale) {
        QCoro::Task<> writing = store_.setDouble(SubtitleStyle::kFontScaleKey, next.fontScale);
        co_await std::move(writing);
    } else if (changes.verticalPositionPercent) {
        QCoro::Task<> writing =
            store_.setDouble(SubtitleStyle::kVerticalPositionKey, next.verticalPositionPercent);
        co_await std::move(writing);
    } else if (changes.delayMs) {
        QCoro::Task<> writing = store_.setInt(SubtitleStyle::kDelayKey, next.delayMs);
        co_await std::move(writing);
    }
    publish(next);
}

QCoro::Task<> SubtitleStyleNotifier::resetToDefaults() {
    const SubtitleStyle defaults;
    QCoro::Task<> scale = store_.setDouble(SubtitleStyle::kFontScaleKey, defaults.fontScale);
    QCoro::Task<> position =
        store_.setDouble(SubtitleStyle::kVerticalPositionKey, defaults.verticalPositionPercent);
    QCoro::Task<> delay = store_.setInt(SubtitleStyle::kDelayKey, defaults.delayMs);
    // Every write is awaited before the first failure is passed on.
    std::exception_ptr failure;
    for (QCoro::Task<>* writing : {&scale, &position, &delay}) {
        try {
            co_await std::move(*writing);
        } catch (...) {
            // Later failures are dropped. Rethrowing the first one skips the publish, so listeners
            // keep the former style.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    publish(defaults);
}

const Provider<SubtitleStyleNotifier> subtitleStyleProvider{
    "subtitleStyleProvider", [](ProviderContainer& container) {
        return std::make_shared<SubtitleStyleNotifier>(container.read(sharedPreferencesProvider));
    }};

// subScaleFloat reads this text back, so a change in the number of decimals also moves the
// margins.
QString mpvSubScaleValue(double scale) {
    return QString::number(scale, 'f', 2);
}

double mpvLrint(double x) {
    const double f = std::floor(x);
    const double fraction = x - f;
    if (fraction < 0.5)
        return f;
    if (fraction > 0.5)
        return f + 1;
    // Only exact halves get here. An even f adds 0 and an odd one adds 1: 16.5 gives 16 and 17.5
    // gives 18. fmod keeps the sign of f, so for -2.5, where f is -3, parity -1 becomes 1 and the
    // result is -2.
    double parity = std::fmod(f, 2.0);
    if (parity < 0)
        parity += 2;
    return f + parity;
}

bool mpvMarginYScalesWithSubScale(const QString& mpvVersion) {
    const std::optional<int> minor = parseMpvMinor(mpvVersion);
    return minor && *minor >= 39;
}

QString mpvSubMarginYArg(const SubtitleStyle& style, bool marginScalesWithSubScale) {
    const auto [scaled, lines] = plainTextMargin(style);
    // Adding half a line before converting keeps the rounded text well inside line q. For 17, 17.5
    // x 2.5 = 43.75 gives "44", and 44 / 2.5 = 17.6 still has 17 as its whole part. At scale 1.5
    // the texts are "31" for a scaling engine and "46" for the other.
    const int q = marginScalesWithSubScale ? scaled : lines;
    return QString::number(std::round((q + 0.5) * kReferenceLines / kScriptLines), 'f', 0);
}

// The two values belong together: a margin computed for one scale rests the text elsewhere when
// paired with another.
std::vector<EngineOptionWrite> mpvSubtitleSizeWrites(const SubtitleStyle& style,
                                                     bool marginScalesWithSubScale) {
    return {{QStringLiteral("sub-scale"), mpvSubScaleValue(style.fontScale)},
            {QStringLiteral("sub-margin-y"), mpvSubMarginYArg(style, marginScalesWithSubScale)}};
}

int plainTextScriptMarginV(const SubtitleStyle& style) {
    return plainTextMargin(style).second;
}

// This is the height actually reached, not the one asked for: the default style at scale 1.5 gives
// 18 / 288 = 0.0625 rather than 0.06.
double plainTextRestingFraction(const SubtitleStyle& style) {
    return plainTextScriptMarginV(style) / kScriptLines;
}

double restingTopPx(int lines, double textScale, double restingFraction, double fontFraction,
                    double height) {
    // Two lines at text scale 1, font fraction 0.05 and height 1000 are 70 each; with a resting
    // fraction of 0.0625 the top is at 62.5 + 140 = 202.5.
    const double lineHeight = height * fontFraction * 1.4 * textScale;
    return height * restingFraction + lines * lineHeight;
}

QString mpvSubFontSizeArg(double winHeightPerEm) {
    return QString::number(std::round(winHeightPerEm * 0.04 * kReferenceLines), 'f', 0);
}

double mpvPlainTextLineFraction(const SubtitleStyle& style) {
    // The rounded size text is parsed back so the estimate uses the same whole number: 1.448 x
    // 28.8 = 41.7 becomes 42, and 42 / 720 is about 0.058 at scale 1.
    return mpvSubFontSizeArg(1.448).toInt() / kReferenceLines * style.fontScale;
}

double osdSubPos(bool bitmap, bool avoidBand, const SubtitleStyle& style, double height,
                 double frameBottomGap) {
    if (height <= 0)
        return 100;
    const double lift = bitmap ? (style.verticalPositionPercent - 0.06) * height : 0;
    const double band = avoidBand ? kBottomBand - frameBottomGap : 0;
    // The larger demand wins; they are not added. A bitmap at position 0.16 in a height of 1000 is
    // lifted 100, a band with a gap of 40 needs 120, so the result is 88. The 0.0 keeps a position
    // below the default, or a gap above 160, from pushing subtitles down.
    const double clear = std::max({lift, band, 0.0});
    return std::clamp(100 - clear / height * 100, 0.0, 100.0);
}

QString mpvSubPosArg(double percent) {
    if (!std::isfinite(percent))
        return QStringLiteral("100");
    // Rounding down moves the text up, so the clearance is kept. The small addend stops a value
    // such as 87.9999999 from losing a whole percent.
    const double floored = std::floor(std::clamp(percent, 0.0, 100.0) + 0.000001);
    return QString::number(std::clamp(floored, 0.0, 100.0), 'f', 0);
}

CanvasSubtitlePlacement canvasSubtitlePlacement(const CanvasSubtitleGeometry& g) {
    // With "sub-keepout" the band goes into the keepout percentage alone, and "sub-pos" carries
    // just the bitmap lift; passing avoidBand on as well would count the band twice. A canvas 800
    // high with no gap gives 160 / 800 = 20 percent, and the cap of 50 leaves half of a very low
    // canvas usable.
    if (g.keepout) {
        const double keepout =
            g.avoidBand && g.canvasHeight > 0
                ? std::clamp((kBottomBand - g.canvasBottomGap) / g.canvasHeight * 100, 0.0, 50.0)
                : 0.0;
        return {keepout, osdSubPos(g.bitmap, false, g.style, g.frameHeight)};
    }
    return {0, osdSubPos(g.bitmap, g.avoidBand, g.style,
                         g.onCanvas ? g.canvasHeight : g.frameHeight,
                         g.onCanvas ? g.canvasBottomGap : g.frameBottomGap)};
}

} // namespace kestro
