/*
 * Computes the texture size and the mpv picture options for the player view, without touching the
 * engine. A view size becomes a basis in physical pixels, then a capped whole-pixel canvas, and
 * comparing two canvases tells how urgently to push the new one. Separately, fit, rotation and
 * zoom become a geometry whose wire texts are compared with the last writes, so that only
 * differences are sent.
 */
#include "domain/subtitle/texture_canvas.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/engine_build/engine_versions.h"

namespace kestro {

namespace {

// The pixel count of 3840 x 2160: a larger view is rendered at this size.
constexpr double kMaxCanvasPixels = 8'294'400.0;

const char* pushName(TextureCanvasPush push) {
    switch (push) {
    case TextureCanvasPush::none:
        return "none";
    case TextureCanvasPush::now:
        return "now";
    case TextureCanvasPush::debounced:
        return "debounced";
    }
    return "none";
}

} // namespace

QString TextureCanvasBasis::toString() const {
    return QStringLiteral("TextureCanvasBasis(%1x%2)").arg(size.width()).arg(size.height());
}

QString toString(TextureCanvasPush push) {
    return QStringLiteral("TextureCanvasPush.") + QLatin1String(pushName(push));
}

// Tiny negatives need the final check: -0.0001 prints as "-0.000", shrinks to "-0" and comes back
// as "0". The decimal point stops the trimming, so 10 stays "10".
QString geometryNumberText(double value) {
    if (value == 0.0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QList<QPair<QString, QString>> MpvVideoGeometry::wire() const {
    return {
        {QStringLiteral("keepaspect"), keepaspect ? QStringLiteral("yes") : QStringLiteral("no")},
        {QStringLiteral("panscan"), geometryNumberText(panscan)},
        {QStringLiteral("video-aspect-override"), videoAspectOverride.value_or(QString())},
        {QStringLiteral("video-rotate"), QString::number(videoRotate)},
        {QStringLiteral("video-zoom"), geometryNumberText(videoZoom)},
    };
}

QString MpvVideoGeometry::toString() const {
    QStringList entries;
    for (const auto& [option, text] : wire())
        entries << option + QStringLiteral(": ") + text;
    return QStringLiteral("MpvVideoGeometry({") + entries.join(QStringLiteral(", ")) +
           QStringLiteral("})");
}

std::optional<TextureCanvasBasis> textureCanvasBasis(QSizeF viewSize, double devicePixelRatio) {
    const double w = viewSize.width();
    const double h = viewSize.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return std::nullopt;
    if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 0)
        return std::nullopt;
    return TextureCanvasBasis{QSizeF(w * devicePixelRatio, h * devicePixelRatio)};
}

std::optional<CanvasPixels> textureCanvasFor(QSizeF basis) {
    const double w = basis.width();
    const double h = basis.height();
    if (!std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    double width = 0;
    double height = 0;
    if (w * h > kMaxCanvasPixels) {
        // The root spreads the reduction over both sides: 5120 x 2880 gives c = 0.75 and so 3840 x
        // 2160. Flooring keeps the product from growing past the cap, and the small addend keeps
        // an exact 3840 from becoming 3839 through rounding error.
        const double c = std::sqrt(kMaxCanvasPixels / (w * h));
        width = std::floor(w * c + 0.000001);
        height = std::floor(h * c + 0.000001);
    } else {
        width = std::round(w);
        height = std::round(h);
    }
    // Also rejects zero and negative sizes, which pass the finite check above.
    if (width < 2 || height < 2)
        return std::nullopt;
    return CanvasPixels{int(width), int(height)};
}

TextureCanvasPush textureCanvasPushFor(const std::optional<CanvasPixels>& current,
                                       const std::optional<CanvasPixels>& wanted, bool held) {
    // Held is tested first, so it suppresses switching on or off as well as resizing. Those
    // switches otherwise go at once; only a change between two sizes is debounced.
    if (held || current == wanted)
        return TextureCanvasPush::none;
    if (!current || !wanted)
        return TextureCanvasPush::now;
    return TextureCanvasPush::debounced;
}

MpvVideoGeometry mpvVideoGeometryFor(VideoFitMode fit, int quarterTurns, double scale) {
    MpvVideoGeometry geometry;
    geometry.keepaspect = fit != VideoFitMode::fill;
    // mpv's zoom is a power of two: scale 2 gives 1, 0.5 gives -1 and 1.5 gives 0.585. Fill mode
    // and an unusable scale leave it at 0. Three decimals match what the wire text can carry.
    if (geometry.keepaspect && std::isfinite(scale) && scale > 0)
        geometry.videoZoom = std::round(std::clamp(std::log2(scale), -20.0, 20.0) * 1000) / 1000;
    if (fit == VideoFitMode::ratio16x9)
        geometry.videoAspectOverride = QStringLiteral("16:9");
    else if (fit == VideoFitMode::ratio4x3)
        geometry.videoAspectOverride = QStringLiteral("4:3");
    geometry.panscan = fit == VideoFitMode::cover ? 1.0 : 0.0;
    // The mask keeps negative and large turns in range: -1 becomes 3, thus 270 degrees, and 5
    // becomes 90.
    geometry.videoRotate = (quarterTurns & 3) * 90;
    return geometry;
}

MpvOptionWrites mpvVideoGeometryWrites(const MpvLastWrites& last,
                                       const std::optional<QString>& mpvVersion,
                                       const MpvVideoGeometry& geometry) {
    MpvOptionWrites writes;
    for (const auto& [option, text] : geometry.wire()) {
        // The comparison uses the wire text, so `last` must hold an empty text for a cleared
        // override, not "no" or "-1". The contains test is needed because value() also returns an
        // empty text for an absent option. A "?" equals no wire text, so a failed write is sent
        // again.
        if (last.contains(option) && last.value(option) == text)
            continue;
        QString value = text;
        if (option == QLatin1String("video-aspect-override") && value.isEmpty()) {
            const std::optional<int> minor =
                mpvVersion ? parseMpvMinor(*mpvVersion) : std::optional<int>();
            value = minor && *minor >= 41 ? QStringLiteral("no") : QStringLiteral("-1");
        }
        writes.append({option, value});
    }
    return writes;
}

} // namespace kestro
