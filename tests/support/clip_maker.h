#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace kestro::test {

enum class ClipContainer { Mkv, Mp4 }; // mp4 clips are written with faststart

struct ClipAudioTrack {
    QString language = QStringLiteral("eng");
    QString title;
    bool operator==(const ClipAudioTrack&) const = default;
};

struct ClipCue {
    std::chrono::milliseconds start{0};
    std::chrono::milliseconds end{0};
    QString text;
    bool operator==(const ClipCue&) const = default;
};

struct ClipSubtitle {
    QString language = QStringLiteral("eng");
    QString title;
    // Empty: one cue "Kestro subtitle" over the whole clip.
    std::vector<ClipCue> cues;
    bool operator==(const ClipSubtitle&) const = default;
};

struct ClipChapter {
    std::chrono::milliseconds start{0};
    QString title;
    bool operator==(const ClipChapter&) const = default;
};

// What a clip holds. Every clip has video (testsrc) and at least one audio track (a sine;
// each further track a higher tone), since libmpv fails audio-less clips with video off.
// Fill it with designated initializers: ClipSpec{.duration = 5s, .container = ClipContainer::Mp4}.
struct ClipSpec {
    std::chrono::milliseconds duration{2000};
    QSize size{320, 240};
    int frameRate = 25;
    ClipContainer container = ClipContainer::Mkv;
    ClipAudioTrack audio;
    std::vector<ClipAudioTrack> extraAudioTracks;
    std::optional<ClipSubtitle> subtitle;
    // Each chapter ends where the next starts; the last ends with the clip.
    std::vector<ClipChapter> chapters;
    QString title;
    bool operator==(const ClipSpec&) const = default;
};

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
    QString make(const ClipSpec& clip, const QString& fileName = {}) const;

    static QString cacheDir();

private:
    QString targetDir_;
};

} // namespace kestro::test
