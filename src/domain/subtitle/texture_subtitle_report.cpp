/*
 * Classifies the selected subtitle track, picks who draws it, and turns the result into text and
 * analytics values. The track kind comes first, because the renderer choice needs it; a report
 * then carries both with the canvas size, the p95 render time and the degrade level. From the
 * report come a debug string, a hash and the end-of-playback fields, whose enums are separate
 * types reached through the mapping functions here. The HUD line is built apart from the report,
 * from values passed in directly. Nothing here keeps state between calls.
 */
#include "domain/subtitle/texture_subtitle_report.h"

#include <QHash>
#include <QStringList>

#include "domain/engine/mpv_track_list.h"
#include "domain/engine/subtitle_decoder_knowledge.h"

namespace kestro {

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// kind. A value outside the enum falls through to a null string.
QString toWire(SubtitleTrackKind kind) {
    switch (kind) {
    case SubtitleTrackKind::none: return QStringLiteral("none");
    case SubtitleTrackKind::bitmap: return QStringLiteral("bitmap");
    case SubtitleTrackKind::ass: return QStringLiteral("ass");
    case SubtitleTrackKind::text: return QStringLiteral("text");
    }
    return {};
}

QString toWire(SubtitleRendererKind kind) {
    switch (kind) {
    case SubtitleRendererKind::mpvCanvas: return QStringLiteral("mpv_canvas");
    case SubtitleRendererKind::mpvSource: return QStringLiteral("mpv_source");
    case SubtitleRendererKind::mpvOsd: return QStringLiteral("mpv_osd");
    case SubtitleRendererKind::mpvOsdTexture: return QStringLiteral("mpv_osd_texture");
    case SubtitleRendererKind::tessel: return QStringLiteral("tessel");
    case SubtitleRendererKind::none: return QStringLiteral("none");
    }
    return {};
}

QString toString(SubDegrade degrade) {
    switch (degrade) {
    case SubDegrade::none: return QStringLiteral("SubDegrade.none");
    case SubDegrade::canvas075: return QStringLiteral("SubDegrade.canvas075");
    case SubDegrade::sourceSize: return QStringLiteral("SubDegrade.sourceSize");
    case SubDegrade::tessel: return QStringLiteral("SubDegrade.tessel");
    }
    return {};
}

namespace {

// The analytics' value of the same name.
SubRenderer subRendererOf(SubtitleRendererKind kind) {
    // Maps by name, so the two enums may list their values in different orders; a cast would tie
    // them together.
    switch (kind) {
    case SubtitleRendererKind::none: return SubRenderer::none;
    case SubtitleRendererKind::mpvOsd: return SubRenderer::mpvOsd;
    case SubtitleRendererKind::mpvOsdTexture: return SubRenderer::mpvOsdTexture;
    case SubtitleRendererKind::mpvCanvas: return SubRenderer::mpvCanvas;
    case SubtitleRendererKind::mpvSource: return SubRenderer::mpvSource;
    case SubtitleRendererKind::tessel: return SubRenderer::tessel;
    }
    return SubRenderer::none;
}

SubKind subKindOf(SubtitleTrackKind kind) {
    switch (kind) {
    case SubtitleTrackKind::none: return SubKind::none;
    case SubtitleTrackKind::bitmap: return SubKind::bitmap;
    case SubtitleTrackKind::ass: return SubKind::ass;
    case SubtitleTrackKind::text: return SubKind::text;
    }
    return SubKind::none;
}

SubDegrade subDegradeOf(SubtitleDegradeLevel level) {
    switch (level) {
    case SubtitleDegradeLevel::none: return SubDegrade::none;
    case SubtitleDegradeLevel::canvas075: return SubDegrade::canvas075;
    case SubtitleDegradeLevel::sourceSize: return SubDegrade::sourceSize;
    case SubtitleDegradeLevel::tessel: return SubDegrade::tessel;
    }
    return SubDegrade::none;
}

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// Divides as a double to keep the fraction: 9400 us gives 9.4, where integer division would give
// 9.
double millis(std::chrono::microseconds d) {
    return static_cast<double>(d.count()) / 1000.0;
}

} // namespace

// Prints the p95 in raw microseconds, unlike the HUD line: 9000us here is 9.0ms there.
QString TextureSubtitleReport::toString() const {
    return QStringLiteral("TextureSubtitleReport(") + toWire(renderer) + QStringLiteral(", ") +
           toWire(trackKind) + QStringLiteral(", ") + QString::number(canvasWidth) + u'x' +
           QString::number(canvasHeight) + QStringLiteral(", p95 ") +
           (renderP95 ? QString::number(renderP95->count()) : QStringLiteral("null")) +
           QStringLiteral("us, ") + toWire(degrade) + u')';
}

// The braces fill TextureSubsEndFields by position, so this order must follow its declaration.
// Width and height are both int, and swapping them would still compile.
TextureSubsEndFields TextureSubtitleReport::toEndFields() const {
    return {subRendererOf(renderer), subKindOf(trackKind), canvasWidth, canvasHeight, renderP95,
            subDegradeOf(degrade)};
}

// Hashes the same fields that the defaulted == compares, so equal reports hash alike. Whether a
// p95 exists goes in beside its count, which keeps "no figure" distinct from 0 us.
size_t qHash(const TextureSubtitleReport& report, size_t seed) {
    return qHashMulti(seed, static_cast<int>(report.renderer), static_cast<int>(report.trackKind),
                      report.canvasWidth, report.canvasHeight, report.renderP95.has_value(),
                      report.renderP95 ? report.renderP95->count() : 0,
                      static_cast<int>(report.degrade));
}

SubtitleTrackKind subtitleTrackKindFor(const std::optional<QString>& codec,
                                       const std::optional<QString>& selectedId) {
    // The selection is tested before the codec, so a known codec without a selected track still
    // gives none. The match with "no" is exact; an id such as "auto" counts as selected.
    if (!selectedId || *selectedId == QStringLiteral("no"))
        return SubtitleTrackKind::none;
    if (isBitmapSubtitleCodec(codec))
        return SubtitleTrackKind::bitmap;
    // A missing codec becomes an empty name and ends as text; " SSA " is trimmed and lowered to
    // "ssa" and ends as ass.
    const QString name = codec.value_or(QString()).trimmed().toLower();
    if (name == QStringLiteral("ass") || name == QStringLiteral("ssa"))
        return SubtitleTrackKind::ass;
    return SubtitleTrackKind::text;
}

SubtitleRendererKind subtitleRendererFor(bool canvasLive, SubtitleTrackKind kind,
                                         bool engineCanRender, bool osdOnTexture,
                                         MpvVideoOutputPath path) {
    if (kind == SubtitleTrackKind::none)
        return SubtitleRendererKind::none;
    // Both must hold before the path is looked at: the engine can draw this track, and this output
    // path shows what it draws. Otherwise control drops to the fallback at the end.
    if (engineCanRender && voDrawsSubtitles(path)) {
        switch (path) {
        case MpvVideoOutputPath::videoPlaneOsd:
            return osdOnTexture ? SubtitleRendererKind::mpvOsdTexture
                                : SubtitleRendererKind::mpvOsd;
        case MpvVideoOutputPath::textureOsd: return SubtitleRendererKind::mpvOsdTexture;
        case MpvVideoOutputPath::textureGpu:
        case MpvVideoOutputPath::textureDefault:
            // Only these two texture paths ask whether the canvas is live. Without it the engine
            // still draws the track, at the source's size.
            return canvasLive ? SubtitleRendererKind::mpvCanvas : SubtitleRendererKind::mpvSource;
        case MpvVideoOutputPath::videoPlaneGpu: return SubtitleRendererKind::mpvSource;
        default: break;
        }
    }
    return kind == SubtitleTrackKind::bitmap ? SubtitleRendererKind::none
                                             : SubtitleRendererKind::tessel;
}

QString textureSubtitleHudLine(SubtitleRendererKind renderer,
                               const std::optional<CanvasPixels>& rendered,
                               const std::optional<CanvasPixels>& wanted,
                               const std::optional<QString>& fontFamily,
                               const std::optional<RenderTiming>& timing,
                               std::optional<double> dropRate, SubtitleDegradeLevel level,
                               int steps, bool frozen) {
    QStringList items;
    QString first = toWire(renderer);
    // The wanted canvas is shown only beside a rendered one, so a wanted size alone adds nothing.
    if (rendered) {
        first += u' ' + rendered->toString();
        if (wanted && *wanted != *rendered)
            first += u'/' + wanted->toString();
    }
    items << first;
    if (fontFamily && !fontFamily->isEmpty())
        items << *fontFamily;
    // Timing wins when both figures exist. A p50 of 2500 us and a p95 of 9000 us give "2.5/9.0ms";
    // the drop rate is a fraction, so 0.025 gives "drop 2.5%".
    if (timing) {
        items << oneDecimal(millis(timing->p50)) + u'/' + oneDecimal(millis(timing->p95)) +
                     QStringLiteral("ms");
    } else if (dropRate) {
        items << QStringLiteral("drop ") + oneDecimal(*dropRate * 100.0) + u'%';
    }
    // Steps or a freeze bring the item in even at level none: two steps and frozen append " ↓2
    // frozen" to the level's name.
    if (level != SubtitleDegradeLevel::none || steps != 0 || frozen) {
        QString degrade = toWire(level);
        if (steps >= 1)
            degrade += QStringLiteral(" ↓") + QString::number(steps);
        if (frozen)
            degrade += QStringLiteral(" frozen");
        items << degrade;
    }
    return items.join(QStringLiteral(" · "));
}

} // namespace kestro
