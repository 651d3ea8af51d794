/*
 * Works out how much of the picture the current subtitles take, up from its bottom, and ends the
 * comment area above them. DanmakuSubtitleBand::of reduces the player's state to a plain record of
 * who draws the subtitles and what their place depends on. fractionOf turns that record into a
 * share of a height, and danmakuDisplayArea takes the share off the frame. The record compares by
 * value, so a caller can tell from two equal bands that an area worked out earlier still holds.
 */
#include "domain/danmaku/danmaku_subtitle_band.h"

#include <QStringList>
#include <algorithm>

#include "domain/danmaku/danmaku_display_config.h"
#include "domain/engine/mpv_track_list.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "domain/subtitle/texture_subtitle_report.h"
#include "player/models/value_text.h"

namespace kestro {
namespace {

// An absent, empty or inverted rectangle fails, and so does one with a NaN edge, as both
// comparisons are then false.
bool isDrawnRect(const std::optional<QRectF>& rect) {
    return rect && rect->left() < rect->right() && rect->top() < rect->bottom();
}

// A selected track that is a track at all ("no" is Off).
const SubtitleTrackInfo* selectedTrackOf(const SubtitleState& state) {
    if (!state.selectedTrack || state.selectedTrack->isOff())
        return nullptr;
    // Points into `state`, so it is good only as long as that state and its selected track stay as
    // they are.
    return &*state.selectedTrack;
}

// Does not look at simplified effects: with them on, `of` picks mpvText while assScriptKeyFor
// still gives a key for the same state.
bool drawsAssScript(const SubtitleState& state) {
    const SubtitleTrackInfo* track = selectedTrackOf(state);
    return track && state.useNativeRendering() &&
           subtitleTrackKindFor(track->codec, track->id) == SubtitleTrackKind::ass;
}

// How far, as a share of the picture, the user lifted bitmap subtitles above where they rest:
// libmpv takes that lift as a whole "sub-pos" percent.
double mpvBitmapRaise(const SubtitleStyle& style) {
    // A sub-pos of 90 gives a raise of 0.1, and 100 gives none.
    const int subPos = mpvSubPosArg(osdSubPos(true, false, style, 1)).toInt();
    return (100 - subPos) / 100.0;
}

} // namespace

QString toString(SubtitleBandSource source) {
    switch (source) {
    case SubtitleBandSource::none:
        return QStringLiteral("SubtitleBandSource.none");
    case SubtitleBandSource::mpvText:
        return QStringLiteral("SubtitleBandSource.mpvText");
    case SubtitleBandSource::mpvAss:
        return QStringLiteral("SubtitleBandSource.mpvAss");
    case SubtitleBandSource::mpvBitmap:
        return QStringLiteral("SubtitleBandSource.mpvBitmap");
    case SubtitleBandSource::overlayText:
        return QStringLiteral("SubtitleBandSource.overlayText");
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return {};
}

const DanmakuSubtitleBand& DanmakuSubtitleBand::none() {
    static const DanmakuSubtitleBand band;
    return band;
}

const AssScriptLayout& defaultAssScriptLayout() {
    static const AssScriptLayout layout{288, {AssBottomStyle{15, 24, 2}}};
    return layout;
}

// The first matching rule wins: bitmap codecs, then the app's overlay, then simplified effects,
// then the ASS check. An ASS track drawn natively gives mpvAss, or mpvText with simplified
// effects; a bitmap track without native rendering gives no band.
DanmakuSubtitleBand DanmakuSubtitleBand::of(bool simplifiedEffects,
                                            const std::optional<AssScriptLayout>& assLayout,
                                            const std::optional<QRectF>& videoRect,
                                            const SubtitleStyle& style,
                                            const SubtitleState& state, double textScale) {
    const SubtitleTrackInfo* track = selectedTrackOf(state);
    if (!track)
        return none();
    const bool native = state.useNativeRendering();
    SubtitleBandSource source = SubtitleBandSource::none;
    if (isBitmapSubtitleCodec(track->codec))
        source = native ? SubtitleBandSource::mpvBitmap : SubtitleBandSource::none;
    else if (!native)
        source = state.showTesselOverlay() ? SubtitleBandSource::overlayText
                                           : SubtitleBandSource::none;
    else if (simplifiedEffects)
        source = SubtitleBandSource::mpvText;
    else
        source = drawsAssScript(state) ? SubtitleBandSource::mpvAss : SubtitleBandSource::mpvText;
    if (source == SubtitleBandSource::none)
        return none();
    DanmakuSubtitleBand band;
    band.source = source;
    // libmpv draws in the user's style only when it is handed it.
    band.style = source == SubtitleBandSource::overlayText || state.mpvAppliesSubtitleStyle
                     ? style
                     : SubtitleStyle{};
    band.textScale = textScale;
    // Kept for mpvAss alone, so a header that arrives does not make the other bands compare
    // unequal.
    if (source == SubtitleBandSource::mpvAss)
        band.assLayout = assLayout;
    // Without a rectangle danmakuDisplayArea measures the overlay's band against the frame itself.
    if (source != SubtitleBandSource::overlayText)
        band.videoRect = videoRect;
    return band;
}

double DanmakuSubtitleBand::fractionOf(double height) const {
    // Written as a negation so that a NaN height gives 0 too; the overlay case divides by it.
    if (!(height > 0))
        return 0;
    double fraction = 0;
    switch (source) {
    case SubtitleBandSource::none:
        break;
    case SubtitleBandSource::mpvText:
        // Keeps two lines of text clear above the resting place.
        fraction = plainTextRestingFraction(style) + 2 * mpvPlainTextLineFraction(style);
        break;
    case SubtitleBandSource::mpvAss:
        // Until a header comes the default one gives the comments a band to avoid.
        fraction = assLayout.value_or(defaultAssScriptLayout()).topFraction(style.fontScale);
        break;
    case SubtitleBandSource::mpvBitmap:
        // Only half of a change in font scale counts: with no raise, scale 1 gives 0.08 + 0.12 =
        // 0.20 and scale 2 gives 0.08 + 0.18 = 0.26.
        fraction = mpvBitmapRaise(style) + 0.08 + (style.fontScale + 1) * 0.12 / 2;
        break;
    case SubtitleBandSource::overlayText:
        fraction = restingTopPx(2, textScale, plainTextRestingFraction(style),
                                style.fontScale * 0.04, height) /
                   height;
        break;
    }
    return std::clamp(fraction, 0.0, 1.0);
}

QString DanmakuSubtitleBand::toString() const {
    const QString rect =
        videoRect ? QStringLiteral("Rect.fromLTRB(%1, %2, %3, %4)")
                        .arg(velune::value_text::of(videoRect->left()),
                             velune::value_text::of(videoRect->top()),
                             velune::value_text::of(videoRect->right()),
                             velune::value_text::of(videoRect->bottom()))
                  : QStringLiteral("null");
    // The namespace is spelled out because the member toString hides the free function here.
    const QStringList fields{kestro::toString(source), style.toString(),
                             velune::value_text::of(textScale),
                             assLayout ? assLayout->toString() : QStringLiteral("null"), rect};
    return QStringLiteral("DanmakuSubtitleBand(") + fields.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

double danmakuDisplayArea(const DanmakuSubtitleBand& band, const DanmakuDisplayConfig& config,
                          const QRectF& frame) {
    if (!config.avoidSubtitles || band.source == SubtitleBandSource::none)
        return config.displayArea;
    if (!(frame.height() > 0))
        return config.displayArea;
    // The subtitles are laid out in their own rectangle, which may differ from the frame.
    const QRectF reference = isDrawnRect(band.videoRect) ? *band.videoRect : frame;
    // With frame and picture both 0 to 1080 and a share of 0.2, the top is 1080 - 216 = 864 and
    // the area 0.8. A picture from 140 to 940 in that frame gives 940 - 160 = 780, an area of
    // about 0.72.
    const double subtitleTop =
        reference.bottom() - band.fractionOf(reference.height()) * reference.height();
    // std::clamp with a negative display area would be undefined.
    const double area = (subtitleTop - frame.top()) / frame.height();
    return std::max(0.0, std::min(area, config.displayArea));
}

std::optional<AssScriptKey> assScriptKeyFor(const SubtitleState& state, const QString& mediaUrl) {
    if (!drawsAssScript(state))
        return std::nullopt;
    // drawsAssScript has already made sure that a track is selected, so the dereference holds.
    return AssScriptKey{mediaUrl, state.selectedTrack->id};
}

} // namespace kestro
