/*
 * Gives the subtitle menu's entries and the published state their value behaviour: changed copies,
 * text, hashing and the choice of who draws the selected track. That choice rests on the track's
 * mpvCanRender and the state's mpvOwnsAllSubtitles, read by two tests that complement each other.
 * A selected text track is therefore drawn by exactly one side, the engine or the app's overlay,
 * while a bitmap track has the engine or nothing.
 */
#include "domain/subtitle/subtitle_service.h"

#include <QHashFunctions>

#include "toolkit/value_text.h"

namespace kestro {

namespace {

QString textOrNull(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("null");
}

QString numberOrNull(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

} // namespace

// Only the id marks Off. mpvCanRender keeps its default of true, so the drawing test has to check
// isOff() before it reads that flag.
const SubtitleTrackInfo& SubtitleTrackInfo::off() {
    static const SubtitleTrackInfo entry{QStringLiteral("no"), QStringLiteral("Off")};
    return entry;
}

bool SubtitleTrackInfo::isBitmapSubtitle() const {
    return isBitmapSubtitleCodec(codec);
}

SubtitleTrackInfo SubtitleTrackInfo::copyWith(std::optional<bool> canRender,
                                              std::optional<bool> partialHint) const {
    SubtitleTrackInfo copy = *this;
    if (canRender)
        copy.mpvCanRender = *canRender;
    // The hint can be set to true or false but not put back to none, since none means keep.
    if (partialHint)
        copy.partial = partialHint;
    return copy;
}

QString SubtitleTrackInfo::toString() const {
    return QStringLiteral("SubtitleTrackInfo(") + id + QStringLiteral(", \"") + title +
           QStringLiteral("\", lang=") + textOrNull(language) + QStringLiteral(", codec=") +
           textOrNull(codec) + QStringLiteral(", ext=") + value_text::boolean(isExternal) +
           QStringLiteral(", ff=") + numberOrNull(ffIndex) + QStringLiteral(", src=") +
           numberOrNull(srcId) + QStringLiteral(", ") +
           (isForced ? QStringLiteral("forced, ") : QString()) + QStringLiteral("native=") +
           value_text::boolean(mpvCanRender) + QStringLiteral(")");
}

// Covers the fields the defaulted equality compares; a new field has to be added here by hand.
// Each optional also mixes in has_value(), so an absent codec and an empty one feed different
// input.
size_t qHash(const SubtitleTrackInfo& t, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, t.id);
    seed = combine(seed, t.title);
    seed = combine(seed, t.language.value_or(QString()));
    seed = combine(seed, t.language.has_value());
    seed = combine(seed, t.codec.value_or(QString()));
    seed = combine(seed, t.codec.has_value());
    seed = combine(seed, t.isExternal);
    seed = combine(seed, t.ffIndex.value_or(-1));
    seed = combine(seed, t.ffIndex.has_value());
    seed = combine(seed, t.srcId.value_or(-1));
    seed = combine(seed, t.srcId.has_value());
    seed = combine(seed, t.isForced);
    seed = combine(seed, t.partial.has_value() ? (*t.partial ? 2 : 1) : 0);
    seed = combine(seed, t.mpvCanRender);
    return seed;
}

bool subtitleUsesNativeRendering(const std::optional<SubtitleTrackInfo>& track,
                                 bool mpvOwnsAllSubtitles) {
    if (!track || track->isOff())
        return false;
    if (track->isBitmapSubtitle() || mpvOwnsAllSubtitles)
        return track->mpvCanRender;
    return false;
}

SubtitleState SubtitleState::copyWith(Changes c) const {
    SubtitleState next = *this;
    if (c.tracks)
        next.tracks = std::move(*c.tracks);
    // The flag is tested first, so clearing wins when a track is given as well.
    if (c.clearSelectedTrack)
        next.selectedTrack.reset();
    else if (c.selectedTrack)
        next.selectedTrack = std::move(c.selectedTrack);
    if (c.isLoading)
        next.isLoading = *c.isLoading;
    if (c.trackMetaReady)
        next.trackMetaReady = *c.trackMetaReady;
    if (c.mpvOwnsAllSubtitles)
        next.mpvOwnsAllSubtitles = *c.mpvOwnsAllSubtitles;
    if (c.mpvAppliesSubtitleStyle)
        next.mpvAppliesSubtitleStyle = *c.mpvAppliesSubtitleStyle;
    if (c.clearDroppedImageTrack)
        next.droppedImageTrack.reset();
    else if (c.droppedImageTrack)
        next.droppedImageTrack = std::move(c.droppedImageTrack);
    return next;
}

// For a text track this is the opposite of useNativeRendering(): with mpvOwnsAllSubtitles set and
// mpvCanRender false, the overlay steps in.
bool SubtitleState::showTesselOverlay() const {
    if (!selectedTrack || !selectedTrack->isTextSubtitle())
        return false;
    return mpvOwnsAllSubtitles ? !selectedTrack->mpvCanRender : true;
}

SubtitleNotifier::SubtitleNotifier(CancellableTimerStarter timers, QObject* parent)
    : Notifier<SubtitleState>(SubtitleState{}, parent), timers_(orQtTimers(std::move(timers))) {}

SubtitleNotifier::~SubtitleNotifier() = default;

} // namespace kestro
