#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "domain/subtitle/mpv_video_output_path.h"
#include "domain/subtitle/texture_canvas.h"
#include "domain/subtitle/texture_libass.h"
#include "domain/subtitle/texture_subtitle_degrade.h"

namespace kestro {

// What the selected subtitle track is, as the renderer choice and the end report see it.
enum class SubtitleTrackKind { none, bitmap, ass, text };
// "none", "bitmap", "ass", "text".
QString toWire(SubtitleTrackKind kind);

// "mpv_canvas", "mpv_source", "mpv_osd", "mpv_osd_texture", "tessel", "none".
QString toWire(SubtitleRendererKind kind);

// The end-of-playback analytics' own names of the renderer, the track kind and the degrade
// level; they match the session's enumerations by value name.
enum class SubRenderer { none, mpvOsd, mpvOsdTexture, mpvCanvas, mpvSource, tessel };
enum class SubKind { none, bitmap, ass, text };
enum class SubDegrade { none, canvas075, sourceSize, tessel };
QString toString(SubDegrade degrade); // "SubDegrade.canvas075"

// The texture-subtitle fields of the end-of-playback event.
struct TextureSubsEndFields {
    SubRenderer renderer = SubRenderer::none;
    SubKind kind = SubKind::none;
    int canvasWidth = 0;
    int canvasHeight = 0;
    std::optional<std::chrono::microseconds> renderP95;
    SubDegrade degrade = SubDegrade::none;
    bool operator==(const TextureSubsEndFields&) const = default;
};

// Who draws the current subtitles, on what canvas, and how well.
struct TextureSubtitleReport {
    SubtitleRendererKind renderer = SubtitleRendererKind::none;
    SubtitleTrackKind trackKind = SubtitleTrackKind::none;
    int canvasWidth = 0;
    int canvasHeight = 0;
    std::optional<std::chrono::microseconds> renderP95;
    SubtitleDegradeLevel degrade = SubtitleDegradeLevel::none;

    bool operator==(const TextureSubtitleReport&) const = default;
    // "TextureSubtitleReport(mpv_canvas, text, 1280x960, p95 9000us, none)"; "p95 nullus"
    // without a figure.
    QString toString() const;
    TextureSubsEndFields toEndFields() const;
};
size_t qHash(const TextureSubtitleReport& report, size_t seed = 0);

// None without a selection (no id or "no"); bitmap for a bitmap codec; ass for "ass" and
// "ssa" (trimmed, any case); else text.
SubtitleTrackKind subtitleTrackKindFor(const std::optional<QString>& codec,
                                       const std::optional<QString>& selectedId);

// Who draws a track of `kind`: the engine where the path lets it and it can draw the track
// (on the OSD, on an OSD texture, on the live canvas, or at the source's size), else the app's
// overlay for text and nothing for bitmaps.
SubtitleRendererKind subtitleRendererFor(bool canvasLive, SubtitleTrackKind kind,
                                         bool engineCanRender, bool osdOnTexture,
                                         MpvVideoOutputPath path);

// The statistics overlay's subtitle line, items joined by " · ": the renderer with its
// rendered (and a differing wanted) canvas, the font family, the render p50/p95 or else the
// drop rate, and the degrade state when it is not at rest.
QString textureSubtitleHudLine(SubtitleRendererKind renderer,
                               const std::optional<CanvasPixels>& rendered,
                               const std::optional<CanvasPixels>& wanted,
                               const std::optional<QString>& fontFamily,
                               const std::optional<RenderTiming>& timing,
                               std::optional<double> dropRate, SubtitleDegradeLevel level,
                               int steps, bool frozen);

} // namespace kestro
