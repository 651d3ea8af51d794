#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <optional>

#include "domain/player/video_fit_mode.h"
#include "domain/subtitle/texture_subtitle_degrade.h"

namespace kestro {

// The player view's size in physical pixels, what the T1 canvas is measured from.
struct TextureCanvasBasis {
    QSizeF size;
    bool operator==(const TextureCanvasBasis& other) const { return size == other.size; }
    // "TextureCanvasBasis(2560x1440)".
    QString toString() const;
};

// How the player page pushes a changed canvas: not at all, at once, or after its debounce.
enum class TextureCanvasPush { none, now, debounced };
// "TextureCanvasPush.debounced".
QString toString(TextureCanvasPush push);

// Where mpv places the picture inside the canvas, from the page's fit mode, rotation and zoom.
struct MpvVideoGeometry {
    bool keepaspect = true;
    double panscan = 0.0;
    std::optional<QString> videoAspectOverride;
    double videoZoom = 0.0;
    int videoRotate = 0;
    bool operator==(const MpvVideoGeometry&) const = default;

    // Option name to text, in the order "keepaspect", "panscan", "video-aspect-override",
    // "video-rotate", "video-zoom"; no override is the empty text.
    QList<QPair<QString, QString>> wire() const;
    // "MpvVideoGeometry({keepaspect: yes, panscan: 0, ...})".
    QString toString() const;
};

using MpvOptionWrites = QList<QPair<QString, QString>>;
// What was last written per option; "?" marks a write that failed.
using MpvLastWrites = QMap<QString, QString>;

// 0 is "0"; otherwise three decimals without trailing zeros or point ("1", "0.5", "-0.585").
QString geometryNumberText(double value);

// The view size times the device pixel ratio; none for an empty or non-finite view or a ratio
// that is not finite and above 0.
std::optional<TextureCanvasBasis> textureCanvasBasis(QSizeF viewSize, double devicePixelRatio);
// The canvas for a basis: capped at the pixel count of 3840 x 2160 keeping its shape; none when
// a side is not finite or ends below 2.
std::optional<CanvasPixels> textureCanvasFor(QSizeF basis);
TextureCanvasPush textureCanvasPushFor(const std::optional<CanvasPixels>& current,
                                       const std::optional<CanvasPixels>& wanted, bool held);

MpvVideoGeometry mpvVideoGeometryFor(VideoFitMode fit, int quarterTurns, double scale);
// The writes that bring the engine from `last` to `geometry`; clearing the aspect override is
// "-1" before mpv 0.41 (or for an unknown version) and "no" from it on.
MpvOptionWrites mpvVideoGeometryWrites(const MpvLastWrites& last,
                                       const std::optional<QString>& mpvVersion,
                                       const MpvVideoGeometry& geometry);

} // namespace kestro
