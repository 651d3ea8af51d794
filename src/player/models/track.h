#pragma once

#include <QMetaType>
#include <QString>
#include <optional>
#include <vector>

namespace kestro::velune {

// What libmpv's track list tells about one track; every kind of track carries all of it.
struct TrackInfo {
    QString id;
    std::optional<QString> title;
    std::optional<QString> language;
    std::optional<bool> image;
    std::optional<bool> albumart;
    std::optional<bool> isDefault;
    std::optional<QString> codec;
    std::optional<QString> decoder;
    std::optional<int> w;
    std::optional<int> h;
    std::optional<int> channelscount;
    std::optional<QString> channels;
    std::optional<int> samplerate;
    std::optional<double> fps;
    std::optional<int> bitrate;
    std::optional<int> rotate;
    std::optional<double> par;
    std::optional<int> audiochannels;

protected:
    // "Kind(id, title, language, image: ..., ..., audiochannels: ...)".
    QString describe(const char* kind) const;
};

// Tracks of different kinds never compare equal: each kind is its own type, and the pseudo
// tracks "auto" and "no" have only their id.
struct VideoTrack : TrackInfo {
    static VideoTrack autoTrack();
    static VideoTrack noTrack();

    bool operator==(const VideoTrack& other) const { return id == other.id; }
    QString toString() const { return describe("VideoTrack"); }
};

struct AudioTrack : TrackInfo {
    static AudioTrack autoTrack();
    static AudioTrack noTrack();

    bool operator==(const AudioTrack& other) const { return id == other.id; }
    QString toString() const { return describe("AudioTrack"); }
};

struct SubtitleTrack : TrackInfo {
    // The track is an external file named by its id.
    bool uri = false;

    static SubtitleTrack autoTrack();
    static SubtitleTrack noTrack();
    // An external subtitle file: its URI is the id.
    static SubtitleTrack fromUri(const QString& uri, std::optional<QString> title = std::nullopt,
                                 std::optional<QString> language = std::nullopt);

    bool operator==(const SubtitleTrack& other) const { return id == other.id && uri == other.uri; }
    QString toString() const { return describe("SubtitleTrack"); }
};

size_t qHash(const VideoTrack& track, size_t seed = 0);
size_t qHash(const AudioTrack& track, size_t seed = 0);
size_t qHash(const SubtitleTrack& track, size_t seed = 0);

// The selected track of each kind.
struct Track {
    VideoTrack video = VideoTrack::autoTrack();
    AudioTrack audio = AudioTrack::autoTrack();
    SubtitleTrack subtitle = SubtitleTrack::autoTrack();

    // Members given replace, the others stay.
    struct Changes {
        std::optional<VideoTrack> video;
        std::optional<AudioTrack> audio;
        std::optional<SubtitleTrack> subtitle;
    };
    Track copyWith(Changes changes) const;

    bool operator==(const Track&) const = default;
    // "Track(video: ..., audio: ..., subtitle: ...)".
    QString toString() const;
};

// The tracks on offer of each kind, the pseudo tracks "auto" and "no" first.
struct Tracks {
    std::vector<VideoTrack> video = {VideoTrack::autoTrack(), VideoTrack::noTrack()};
    std::vector<AudioTrack> audio = {AudioTrack::autoTrack(), AudioTrack::noTrack()};
    std::vector<SubtitleTrack> subtitle = {SubtitleTrack::autoTrack(), SubtitleTrack::noTrack()};

    bool operator==(const Tracks&) const = default;
    // "Tracks(video: [...], audio: [...], subtitle: [...])".
    QString toString() const;
};

} // namespace kestro::velune

Q_DECLARE_METATYPE(kestro::velune::Track)
