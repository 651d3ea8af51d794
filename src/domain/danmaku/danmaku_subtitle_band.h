#pragma once

#include <QRectF>
#include <QString>
#include <optional>

#include "domain/subtitle/ass_script_layout.h"
#include "domain/subtitle/subtitle_style.h"

namespace kestro {

struct DanmakuDisplayConfig;
struct SubtitleState;

// Who draws the subtitles the comments keep clear of.
enum class SubtitleBandSource { none, mpvText, mpvAss, mpvBitmap, overlayText };

// "SubtitleBandSource.mpvAss".
QString toString(SubtitleBandSource source);

// Where the current subtitles sit, as far as the comment area needs to know: who draws them,
// the style in force, the user's text scaling, the selected ASS script's header (mpvAss only)
// and the picture rectangle they are laid out in (absent for the app's overlay).
struct DanmakuSubtitleBand {
    SubtitleBandSource source = SubtitleBandSource::none;
    SubtitleStyle style;
    double textScale = 1.0;
    std::optional<AssScriptLayout> assLayout;
    std::optional<QRectF> videoRect;

    // The band with nothing to avoid.
    static const DanmakuSubtitleBand& none();

    // The band of the player's current subtitles. `assLayout` is the selected script's parsed
    // header, none while it is read or when no header came.
    static DanmakuSubtitleBand of(bool simplifiedEffects,
                                  const std::optional<AssScriptLayout>& assLayout,
                                  const std::optional<QRectF>& videoRect,
                                  const SubtitleStyle& style, const SubtitleState& state,
                                  double textScale);

    // The share of a rectangle `height` high, up from its bottom edge, that the subtitles take
    // (0 to 1).
    double fractionOf(double height) const;

    bool operator==(const DanmakuSubtitleBand&) const = default;
    // "DanmakuSubtitleBand(SubtitleBandSource.none, SubtitleStyle(…), 1.0, null, null)".
    QString toString() const;
};

// The header that stands in for an ASS script's until it is read: play height 288 and one
// bottom style of margin 15, line 24 and outline 2.
const AssScriptLayout& defaultAssScriptLayout();

// The share of `frame`'s height, from its top, that comments may use: the display area, cut
// off at the top of the subtitles when they are avoided.
double danmakuDisplayArea(const DanmakuSubtitleBand& band, const DanmakuDisplayConfig& config,
                          const QRectF& frame);

// The selected ASS script of one file: the key of its header read.
struct AssScriptKey {
    QString media;
    QString trackId;

    bool operator==(const AssScriptKey&) const = default;
    QString familyKey() const { return media + QChar(u'\x1f') + trackId; }
};

// The key of the script libmpv draws, or none when it draws no ASS script.
std::optional<AssScriptKey> assScriptKeyFor(const SubtitleState& state, const QString& mediaUrl);

} // namespace kestro
