// The check that runs when the player empties its track list at the end of a file: whether
// libmpv's own track list still names the published tracks.
// Goal: `describes` over a file of 60 tracks (5 video, 25 audio, 30 subtitle) takes at most
// 0.3 ms.

#include <QString>
#include <benchmark/benchmark.h>
#include <optional>

#include "domain/player/player_tracks.h"

namespace {

using kestro::MpvPlayingFile;
using kestro::MpvTrackEntry;

struct File {
    kestro::velune::Tracks tracks;
    MpvPlayingFile playing;
};

template <typename T>
T trackOf(qint64 id, const QString& codec, const std::optional<QString>& language,
          const QString& title) {
    T track;
    track.id = QString::number(id);
    track.codec = codec;
    track.language = language;
    track.title = title;
    return track;
}

MpvTrackEntry entryOf(qint64 id, const char* type, const QString& codec,
                      const std::optional<QString>& language, const QString& title) {
    MpvTrackEntry entry;
    entry.id = id;
    entry.type = QString::fromLatin1(type);
    entry.codec = codec;
    entry.lang = language;
    entry.title = title;
    return entry;
}

// Every track matches its entry, so the check walks the whole list: its longest path.
File fileOf60Tracks() {
    File file;
    const char* languages[] = {"eng", "jpn", "chi", "ger", "fre"};
    for (qint64 id = 1; id <= 5; ++id) {
        const QString title = QStringLiteral("Angle %1").arg(id);
        file.tracks.video.push_back(
            trackOf<kestro::velune::VideoTrack>(id, "hevc", std::nullopt, title));
        file.playing.entries.push_back(entryOf(id, "video", "hevc", std::nullopt, title));
    }
    for (qint64 id = 1; id <= 25; ++id) {
        const QString language = QString::fromLatin1(languages[id % 5]);
        const QString title = QStringLiteral("Audio commentary %1").arg(id);
        file.tracks.audio.push_back(
            trackOf<kestro::velune::AudioTrack>(id, "truehd", language, title));
        file.playing.entries.push_back(entryOf(id, "audio", "truehd", language, title));
    }
    for (qint64 id = 1; id <= 30; ++id) {
        const QString language = QString::fromLatin1(languages[id % 5]);
        const QString title = QStringLiteral("Subtitles, full dialogue %1").arg(id);
        file.tracks.subtitle.push_back(
            trackOf<kestro::velune::SubtitleTrack>(id, "hdmv_pgs_subtitle", language, title));
        file.playing.entries.push_back(entryOf(id, "sub", "hdmv_pgs_subtitle", language, title));
    }
    return file;
}

void BM_DescribesSixtyTracks(benchmark::State& state) {
    const File file = fileOf60Tracks();
    if (!file.playing.describes(file.tracks)) {
        state.SkipWithError("the fixture's entries do not describe its tracks");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(file.playing.describes(file.tracks));
}
BENCHMARK(BM_DescribesSixtyTracks)->Unit(benchmark::kMicrosecond);

} // namespace
