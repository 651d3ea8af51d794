#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kestro {

// One video track of libmpv's "track-list".
struct EngineVideoTrack {
    // Trimmed, lower case; empty when the engine names none.
    QString codec;
    bool selected = false;
    // Cover art ("albumart").
    bool cover = false;

    bool operator==(const EngineVideoTrack&) const = default;
    // "video(h264, selected, cover)"
    QString toString() const;
};

// Whether any of the tracks is not cover art.
bool anyRealVideo(const std::vector<EngineVideoTrack>& tracks);

// One map of a "track-list" whose "type" is "video".
struct TrackListVideoEntry {
    // When "id" is an integer.
    std::optional<qint64> id;
    // Trimmed, lower case; empty when absent.
    QString codec;
    std::optional<QString> codecProfile;
    bool selected = false;
    bool albumart = false;

    EngineVideoTrack engineTrack() const { return {codec, selected, albumart}; }
};

// What a "track-list" JSON text shows of its video, read in one pass: the tests on track
// lists (loaded, real video, the load report's tracks, the verdict judgement's facts) are
// views of it.
struct TrackListVideo {
    // The text decoded to a JSON list.
    bool isList = false;
    // Elements of that list, of any kind.
    qsizetype entries = 0;
    // A map whose "type" is "audio".
    bool hasAudio = false;
    // In list order.
    std::vector<TrackListVideoEntry> video;

    // A video track that is not cover art.
    bool hasRealVideo() const;
    std::vector<EngineVideoTrack> engineTracks() const;
};

// Never fails: text that is not JSON, or not a list, reads as no list.
TrackListVideo readTrackListVideo(const QString& trackListJson);

// A list holding a video map whose "albumart" is not true; false for invalid JSON.
bool trackListHasRealVideo(const QString& trackListJson);
// A non-empty list; false for invalid JSON.
bool trackListLoaded(const QString& trackListJson);

// The engine's load report of a file.
struct EngineLoadReport {
    bool unrecognizedFormat = false;
    // Trimmed.
    QString fileFormat;
    std::vector<EngineVideoTrack> videoTracks;

    // The report of a file whose format the engine did not recognise.
    static EngineLoadReport unrecognized() { return {true, {}, {}}; }

    bool operator==(const EngineLoadReport&) const = default;
    // "EngineLoadReport(unrecognized format)" or
    // "EngineLoadReport(mp3, [video(mjpeg, selected, cover)])"
    QString toString() const;
};

// None while the engine has no file format yet (it has not loaded the file).
std::optional<EngineLoadReport> parseEngineLoad(const QString& fileFormat,
                                                const QString& trackListJson);

} // namespace kestro
