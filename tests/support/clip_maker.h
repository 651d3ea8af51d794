#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace kestro::test {

// mp4 clips are written with faststart; ts is MPEG-TS, the container of live streams.
enum class ClipContainer { Mkv, Mp4, Ts };

struct ClipAudioTrack {
    QString language = QStringLiteral("eng");
    QString title;
    // An FFmpeg channel layout ("stereo", "5.1"); empty keeps the sine's mono.
    QString channelLayout;
    bool operator==(const ClipAudioTrack&) const = default;
};

// A video track after the first: the moving test pattern (testsrc2) at the clip's size and rate.
struct ClipVideoTrack {
    QString language;
    QString title;
    bool operator==(const ClipVideoTrack&) const = default;
};

struct ClipCue {
    std::chrono::milliseconds start{0};
    std::chrono::milliseconds end{0};
    QString text;
    bool operator==(const ClipCue&) const = default;
};

enum class ClipSubtitleFormat { Srt, Ass }; // mp4 clips store either as mov_text

struct ClipSubtitle {
    QString language = QStringLiteral("eng");
    QString title;
    // Empty: one cue "Kestro subtitle" over the whole clip; for ASS, a \pos, a \move and a
    // plain event over the whole clip. ASS cue texts go into the events as they are, override
    // tags included.
    std::vector<ClipCue> cues;
    bool forced = false;
    ClipSubtitleFormat format = ClipSubtitleFormat::Srt;
    bool operator==(const ClipSubtitle&) const = default;
};

struct ClipChapter {
    std::chrono::milliseconds start{0};
    QString title;
    bool operator==(const ClipChapter&) const = default;
};

// What a clip holds. Every clip has video (testsrc, or one colour) and at least one audio track (a
// sine; each further track a higher tone), since libmpv fails audio-less clips with video off. Fill
// it with designated initializers: ClipPlan{.duration = 5s, .container = ClipContainer::Mp4}.
struct ClipPlan {
    std::chrono::milliseconds duration{2000};
    QSize size{320, 240};
    int frameRate = 25;
    // The whole picture in this 0xRRGGBB colour instead of the test pattern.
    std::optional<unsigned> colour;
    ClipContainer container = ClipContainer::Mkv;
    // Further video tracks, after the first in stream order.
    std::vector<ClipVideoTrack> extraVideoTracks;
    ClipAudioTrack audio;
    std::vector<ClipAudioTrack> extraAudioTracks;
    std::optional<ClipSubtitle> subtitle;
    // Further subtitle tracks, after `subtitle` in stream order.
    std::vector<ClipSubtitle> extraSubtitles;
    // Each chapter ends where the next starts; the last ends with the clip.
    std::vector<ClipChapter> chapters;
    QString title;
    bool operator==(const ClipPlan&) const = default;
};

// An MKV whose subtitle tracks are, in order: SRT eng "English", SRT chi "简体", SRT chi "繁體",
// SRT eng "Forced" flagged forced, and ASS eng "Styled" with \pos and \move events.
ClipPlan subtitleTracksClip(std::chrono::milliseconds duration = std::chrono::milliseconds(4000));

// Runs ffmpeg quietly with these arguments (after "-y -loglevel error") and answers what it
// wrote to standard output. Throws std::runtime_error with its error output when it fails.
QByteArray runFfmpeg(const QStringList& arguments);

// Makes clips with ffmpeg into a folder. Identical clips are made once and copied from a
// cache (KESTRO_TEST_CLIP_CACHE, or test-clips/ beside the build's bin/ folder), keyed by
// the exact ffmpeg command, so parallel test processes share them safely.
class ClipMaker {
public:
    explicit ClipMaker(QString targetDir);

    // Answers the path of the new clip in the target folder; `fileName` defaults to a name
    // derived from the clip. Throws std::runtime_error with ffmpeg's output when it fails.
    QString make(const ClipPlan& clip, const QString& fileName = {}) const;

    static QString cacheDir();

private:
    QString targetDir_;
};

} // namespace kestro::test
