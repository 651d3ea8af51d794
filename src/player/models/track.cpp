/*
 * Builds the tracks of each kind, hashes them, copies a selection with changes and writes them as
 * text. The pseudo tracks and external subtitles all start from one helper that sets only the id,
 * which leaves the other details absent. Hashing follows equality: id and kind count, and for
 * subtitles also the external file flag.
 */
#include "player/models/track.h"

#include <QHashFunctions>

#include "player/models/value_text.h"

namespace kestro::velune {

using namespace value_text;

namespace {
const QString kAuto = QStringLiteral("auto");
const QString kNo = QStringLiteral("no");

// T needs a default constructor and an id; the return type cannot be deduced from the argument, so
// callers name it.
template <typename T> T withId(const QString& id) {
    T track;
    track.id = id;
    return track;
}
} // namespace

QString TrackInfo::describe(const char* kind) const {
    // The first three values stand without names. A pseudo track therefore reads "VideoTrack(auto,
    // null, null, image: null, ...".
    return record(kind,
                  {id, of(title), of(language), field("image", image), field("albumart", albumart),
                   field("isDefault", isDefault), field("codec", codec), field("decoder", decoder),
                   field("w", w), field("h", h), field("channelscount", channelscount),
                   field("channels", channels), field("samplerate", samplerate), field("fps", fps),
                   field("bitrate", bitrate), field("rotate", rotate), field("par", par),
                   field("audiochannels", audiochannels)});
}

VideoTrack VideoTrack::autoTrack() {
    return withId<VideoTrack>(kAuto);
}
VideoTrack VideoTrack::noTrack() {
    return withId<VideoTrack>(kNo);
}
AudioTrack AudioTrack::autoTrack() {
    return withId<AudioTrack>(kAuto);
}
AudioTrack AudioTrack::noTrack() {
    return withId<AudioTrack>(kNo);
}
SubtitleTrack SubtitleTrack::autoTrack() {
    return withId<SubtitleTrack>(kAuto);
}
SubtitleTrack SubtitleTrack::noTrack() {
    return withId<SubtitleTrack>(kNo);
}

SubtitleTrack SubtitleTrack::fromUri(const QString& uri, std::optional<QString> title,
                                     std::optional<QString> language) {
    SubtitleTrack track = withId<SubtitleTrack>(uri);
    track.title = std::move(title);
    track.language = std::move(language);
    // Part of equality and hash: a file whose URI happens to be "auto" stays distinct from the
    // pseudo track.
    track.uri = true;
    return track;
}

// The kind goes into the hash, as it does into equality.
size_t qHash(const VideoTrack& track, size_t seed) {
    // The numbers 1, 2 and 3 only have to differ, so that the "auto" tracks of the three kinds
    // feed different input to the hash.
    return qHashMulti(seed, 1, track.id);
}
size_t qHash(const AudioTrack& track, size_t seed) {
    return qHashMulti(seed, 2, track.id);
}
size_t qHash(const SubtitleTrack& track, size_t seed) {
    // The flag is hashed because equality compares it; a field added to equality can be added here
    // too, but never here alone.
    return qHashMulti(seed, 3, track.id, track.uri);
}

Track Track::copyWith(Changes changes) const {
    // The copy keeps the selections that were not given.
    Track next = *this;
    if (changes.video)
        next.video = std::move(*changes.video);
    if (changes.audio)
        next.audio = std::move(*changes.audio);
    if (changes.subtitle)
        next.subtitle = std::move(*changes.subtitle);
    return next;
}

QString Track::toString() const {
    return record("Track",
                  {field("video", video), field("audio", audio), field("subtitle", subtitle)});
}

QString Tracks::toString() const {
    return record("Tracks",
                  {field("video", video), field("audio", audio), field("subtitle", subtitle)});
}

} // namespace kestro::velune
