// The native player plays real clips through libmpv: the state and its streams follow the file
// from open to its end, and the operations reach the engine.
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "native_player_fixture.h"

namespace kestro::velune {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::runTaskFailure;

TEST_F(NativePlayerTest, PlaysAClipFromOpenToItsEnd) {
    NativePlayer& p = makePlayer();
    const QString path = clip({.duration = 2000ms});
    Recorder<bool> playing(p.stream().playing);
    Recorder<bool> completed(p.stream().completed);
    Recorder<std::chrono::microseconds> position(p.stream().position);
    Recorder<Playlist> playlist(p.stream().playlist);

    runTask(p.open(Media(path)));
    ASSERT_TRUE(until([&] { return p.state().completed; }));

    // The duration libmpv read, and a position that moved forward through the file.
    EXPECT_NEAR(double(p.state().duration.count()), 2'000'000.0, 100'000.0);
    ASSERT_GE(position.values.size(), 3u);
    EXPECT_TRUE(std::is_sorted(position.values.begin(), position.values.end()));
    EXPECT_GT(position.values.back(), 1500ms);
    // Playing from the open, not playing and completed at the end.
    // (The stop inside open reports not playing first.)
    EXPECT_NE(std::find(playing.values.begin(), playing.values.end(), true), playing.values.end());
    EXPECT_EQ(playing.values.back(), false);
    EXPECT_EQ(completed.values.back(), true);
    EXPECT_FALSE(p.state().playing);
    // The one-media playlist, shown once by open and once more when libmpv reports it.
    ASSERT_FALSE(playlist.values.empty());
    EXPECT_EQ(playlist.values.front().medias, std::vector<Media>{Media(path)});
    EXPECT_EQ(p.state().playlist.index, 0);
}

TEST_F(NativePlayerTest, ListsTheTracksOfTheFile) {
    NativePlayer& p = makePlayer();
    const QString path = clip({.duration = 3000ms,
                               .audio = {.language = QStringLiteral("eng")},
                               .extraAudioTracks = {{.language = QStringLiteral("fra"),
                                                     .title = QStringLiteral("French")}},
                               .subtitle = test::ClipSubtitle{.language = QStringLiteral("ger")}});
    runTask(p.open(Media(path), false));
    ASSERT_TRUE(until([&] { return p.state().tracks.audio.size() == 4; }));

    const Tracks tracks = p.state().tracks;
    // The pseudo tracks first, then the file's own, with what the track list told.
    ASSERT_EQ(tracks.video.size(), 3u);
    EXPECT_EQ(tracks.video[0].id, QStringLiteral("auto"));
    EXPECT_EQ(tracks.video[1].id, QStringLiteral("no"));
    EXPECT_EQ(tracks.video[2].id, QStringLiteral("1"));
    EXPECT_EQ(tracks.video[2].w, 320);
    EXPECT_EQ(tracks.video[2].h, 240);
    EXPECT_TRUE(tracks.video[2].codec.has_value());
    EXPECT_EQ(tracks.audio[2].language, QStringLiteral("eng"));
    EXPECT_EQ(tracks.audio[3].language, QStringLiteral("fra"));
    EXPECT_EQ(tracks.audio[3].title, QStringLiteral("French"));
    EXPECT_EQ(tracks.audio[3].id, QStringLiteral("2"));
    EXPECT_TRUE(tracks.audio[2].samplerate.has_value());
    ASSERT_EQ(tracks.subtitle.size(), 3u);
    EXPECT_EQ(tracks.subtitle[2].language, QStringLiteral("ger"));

    // Choosing a track is written to libmpv and shown in the state.
    runTask(p.setAudioTrack(tracks.audio[3]));
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("aid"))), QStringLiteral("2"));
    EXPECT_EQ(p.state().track.audio, tracks.audio[3]);
    runTask(p.setSubtitleTrack(SubtitleTrack::noTrack()));
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("sid"))), QStringLiteral("no"));
    EXPECT_EQ(p.state().track.subtitle, SubtitleTrack::noTrack());
}

TEST_F(NativePlayerTest, OpensPausedAndSeeksWhereAsked) {
    NativePlayer& p = makePlayer();
    const QString path = clip({.duration = 4000ms});
    Recorder<bool> playing(p.stream().playing);

    runTask(p.open(Media(path), false));
    ASSERT_TRUE(until([&] { return p.state().duration > 0us; }));
    EXPECT_FALSE(p.state().playing);
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("pause"))), QStringLiteral("yes"));

    runTask(p.seek(2500ms));
    ASSERT_TRUE(until([&] { return p.state().position >= 2400ms; }));
    EXPECT_LE(p.state().position, 2600ms);
    // Paused all along: the engine's own reports did not make it play.
    EXPECT_TRUE(std::none_of(playing.values.begin(), playing.values.end(),
                             [](bool value) { return value; }));

    runTask(p.play());
    EXPECT_TRUE(p.state().playing);
    ASSERT_TRUE(until([&] { return p.state().position >= 2800ms; }));
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("pause"))), QStringLiteral("no"));
}

TEST_F(NativePlayerTest, PausingIsNotTakenForBuffering) {
    NativePlayer& p = makePlayer();
    runTask(p.open(Media(clip({.duration = 4000ms}))));
    ASSERT_TRUE(until([&] { return p.state().position > 300ms && !p.state().buffering; }));
    Recorder<bool> buffering(p.stream().buffering);
    Recorder<bool> playing(p.stream().playing);

    runTask(p.pause());
    // The engine goes idle once paused; that report must not read as buffering.
    ASSERT_TRUE(until([&] {
        return runTask(p.getProperty(QStringLiteral("core-idle"))) == QStringLiteral("yes");
    }));
    test::processEventsFor(200ms);
    EXPECT_FALSE(p.state().buffering);
    EXPECT_EQ(std::count(buffering.values.begin(), buffering.values.end(), true), 0);
    EXPECT_EQ(playing.values, std::vector<bool>{false});
}

TEST_F(NativePlayerTest, PlayAfterTheEndStartsOver) {
    NativePlayer& p = makePlayer();
    runTask(p.open(Media(clip({.duration = 1000ms}))));
    ASSERT_TRUE(until([&] { return p.state().completed; }));

    runTask(p.play());
    EXPECT_FALSE(p.state().completed);
    EXPECT_TRUE(p.state().playing);
    // From the start again, through to a second end.
    ASSERT_TRUE(until([&] { return p.state().position > 0us && p.state().position < 900ms; }));
    ASSERT_TRUE(until([&] { return p.state().completed; }));
}

TEST_F(NativePlayerTest, RateIsWrittenAndZeroOrLessRefused) {
    NativePlayer& p = makePlayer();
    for (const double refused : {0.0, -1.0}) {
        const std::exception_ptr failure = runTaskFailure(p.setRate(refused));
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const PlayerArgumentError& e) {
            EXPECT_EQ(e.name, QStringLiteral("rate"));
            EXPECT_EQ(e.reason, QStringLiteral("Must be greater than 0.0"));
        }
        EXPECT_EQ(p.state().rate, 1.0);
    }
    runTask(p.setRate(1.5));
    EXPECT_EQ(p.state().rate, 1.5);
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("speed"))), QStringLiteral("1.500000"));
}

TEST_F(NativePlayerTest, StopEmptiesThePlaylistAndResetsTheState) {
    NativePlayer& p = makePlayer();
    runTask(p.setRate(2.0));
    runTask(p.open(Media(clip({.duration = 3000ms}))));
    ASSERT_TRUE(until([&] { return p.state().position > 200ms; }));
    Recorder<Playlist> playlist(p.stream().playlist);
    Recorder<std::chrono::microseconds> duration(p.stream().duration);

    runTask(p.stop());
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("playlist-count"))), QStringLiteral("0"));
    EXPECT_EQ(playlist.values, std::vector<Playlist>{Playlist{}});
    EXPECT_EQ(duration.values.back(), 0us);
    // Everything back at its default but the rate (and volume and audio devices).
    PlayerState expected;
    expected.rate = 2.0;
    expected.volume = p.state().volume;
    expected.audioDevice = p.state().audioDevice;
    expected.audioDevices = p.state().audioDevices;
    EXPECT_EQ(p.state(), expected);
}

TEST_F(NativePlayerTest, TheAudioDeviceListIsReadOnlyOnceAskedFor) {
    NativePlayer& p = makePlayer();
    runTask(p.open(Media(clip({.duration = 2000ms}))));
    ASSERT_TRUE(until([&] { return p.state().position > 0us; }));
    // Nobody asked: the state keeps its default device, without libmpv's description.
    ASSERT_EQ(p.state().audioDevices.size(), 1u);
    EXPECT_EQ(p.state().audioDevices.front().description, QString());

    runTask(p.observeAudioDevices());
    runTask(p.observeAudioDevices());
    ASSERT_TRUE(until([&] { return !p.state().audioDevices.front().description.isEmpty(); }));
    EXPECT_EQ(p.state().audioDevices.front().name, QStringLiteral("auto"));
}

TEST_F(NativePlayerTest, BadCommandIsLoggedWithLibmpvsCode) {
    NativePlayer& p = makePlayer();
    Recorder<PlayerLog> log(p.stream().log);
    runTask(p.command(
        {QStringLiteral("set"), QStringLiteral("no-such-property"), QStringLiteral("1")}));
    runTask(p.command({QStringLiteral("no-such-command")}));

    const MPV& mpv = Initializer::instance().mpv();
    const auto logged = [&](const QString& text) {
        return std::any_of(log.values.begin(), log.values.end(), [&](const PlayerLog& line) {
            return line.prefix == QStringLiteral("velune") &&
                   line.level == QStringLiteral("error") && line.text == text;
        });
    };
    EXPECT_TRUE(logged(QStringLiteral("error: %1 _command(set, no-such-property, 1)")
                           .arg(QString::fromUtf8(mpv.mpv_error_string(MPV_ERROR_COMMAND)))))
        << [&] {
               std::string all;
               for (const PlayerLog& line : log.values)
                   all += line.toString().toStdString() + "\n";
               return all;
           }();
    EXPECT_TRUE(
        logged(QStringLiteral("error: %1 _command(no-such-command)")
                   .arg(QString::fromUtf8(mpv.mpv_error_string(MPV_ERROR_INVALID_PARAMETER)))));
    // A property without a value reads as the empty text.
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("no-such-property"))), QString());
}

TEST_F(NativePlayerTest, ObservedPropertiesReachTheirListenerOnce) {
    NativePlayer& p = makePlayer();
    std::vector<QString> speeds;
    runTask(p.observeProperty(QStringLiteral("speed"), [&](QString value) -> QCoro::Task<> {
        speeds.push_back(value);
        co_return;
    }));
    const std::exception_ptr twice = runTaskFailure(
        p.observeProperty(QStringLiteral("speed"), [](QString) -> QCoro::Task<> { co_return; }));
    ASSERT_TRUE(twice);
    try {
        std::rethrow_exception(twice);
    } catch (const PlayerArgumentError& e) {
        EXPECT_EQ(e.name, QStringLiteral("property"));
        EXPECT_EQ(e.reason, QStringLiteral("Already observed"));
    }

    runTask(p.setProperty(QStringLiteral("speed"), QStringLiteral("1.25")));
    ASSERT_TRUE(until([&] { return !speeds.empty() && speeds.back() == "1.250000"; }));
}

TEST_F(NativePlayerTest, RotatedVideoSwapsTheDisplaySize) {
    NativePlayer& p = makePlayer();
    const QString source =
        clip({.duration = 2000ms, .size = {320, 240}, .container = test::ClipContainer::Mp4});
    const QString rotated = temp.filePath(QStringLiteral("rotated.mp4"));
    test::runFfmpeg({QStringLiteral("-i"), source, QStringLiteral("-c"), QStringLiteral("copy"),
                     QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"), rotated});
    // Video is off until a video output asks for it.
    runTask(p.setProperty(QStringLiteral("vid"), QStringLiteral("auto")));
    Recorder<std::optional<int>> width(p.stream().width);

    runTask(p.open(Media(rotated), false));
    ASSERT_TRUE(until([&] { return p.state().width.has_value(); }));
    // FFmpeg's display matrix for "rotate=90" reads back as a quarter turn either way.
    ASSERT_TRUE(p.state().videoParams.rotate.has_value());
    EXPECT_EQ(*p.state().videoParams.rotate % 180, 90);
    EXPECT_EQ(p.state().width, 240);
    EXPECT_EQ(p.state().height, 320);
}

TEST_F(NativePlayerTest, LocalAudioFileBitrateIsEstimatedFromItsSize) {
    NativePlayer& p = makePlayer();
    const QString flac = temp.filePath(QStringLiteral("tone.flac"));
    test::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:duration=3.5"), flac});
    const double expected = double(QFileInfo(flac).size()) * 8.0 / 3.0;

    runTask(p.open(Media(flac)));
    ASSERT_TRUE(until([&] { return p.state().audioBitrate.has_value(); }));
    EXPECT_DOUBLE_EQ(*p.state().audioBitrate, expected);
    // libmpv's own reports while it plays do not replace the estimate.
    ASSERT_TRUE(until([&] { return p.state().position > 1s; }));
    EXPECT_DOUBLE_EQ(*p.state().audioBitrate, expected);
    EXPECT_DOUBLE_EQ(NativePlayer::audioBitrateCache().at(Media(flac).uri()), expected);
}

TEST_F(NativePlayerTest, WhyAFileFailsReachesTheErrorStream) {
    waitForEarlierCores();
    NativePlayer& p = makePlayer();
    const QString path = clip({.duration = 2000ms});
    // Nothing listens on port 1 of the loopback address.
    const QString closedPort = QStringLiteral("http://127.0.0.1:1/clip.mkv");
    const struct {
        const char* name;
        QString uri;
        QString audio;
        std::function<bool(const QString&)> expected;
    } cases[] = {
        {"an unknown filter", QStringLiteral("av://lavfi/no-such-filter"), QStringLiteral("auto"),
         [](const QString&) { return true; }},
        // libmpv prints this one at level fatal.
        {"no stream selected", path, QStringLiteral("no"),
         [](const QString& line) {
             return line == QStringLiteral("No video or audio streams selected.");
         }},
        // FFmpeg's own error lines pass only for the network layer.
        {"a closed port", closedPort, QStringLiteral("auto"),
         [](const QString& line) { return line.startsWith(QStringLiteral("tcp:")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(p.setProperty(QStringLiteral("aid"), c.audio));
        Recorder<QString> errors(p.stream().error);
        Recorder<PlayerLog> log(p.stream().log);
        runTask(p.open(Media(c.uri)));
        EXPECT_TRUE(until([&] {
            return std::any_of(errors.values.begin(), errors.values.end(), c.expected);
        })) << QStringList(errors.values.begin(), errors.values.end()).join('|').toStdString()
            << [&] {
                   std::string all;
                   for (const PlayerLog& line : log.values)
                       all += line.toString().toStdString() + "\n";
                   return all;
               }();
    }
}

TEST_F(NativePlayerTest, ExternalSubtitleIsAddedAndSelected) {
    NativePlayer& p = makePlayer();
    const QString srt = temp.writeFile(QStringLiteral("extra.srt"),
                                       "1\n00:00:00,000 --> 00:00:03,000\nExternal line\n\n");
    runTask(p.open(Media(clip({.duration = 3000ms})), false));
    ASSERT_TRUE(until([&] { return p.state().tracks.audio.size() == 3; }));

    const SubtitleTrack external = SubtitleTrack::fromUri(srt);
    runTask(p.setSubtitleTrack(external));
    EXPECT_EQ(p.state().track.subtitle, external);
    ASSERT_TRUE(until([&] {
        const auto& subtitles = p.state().tracks.subtitle;
        return std::any_of(subtitles.begin(), subtitles.end(), [](const SubtitleTrack& track) {
            return track.title == QStringLiteral("external");
        });
    }));
    EXPECT_NE(runTask(p.getProperty(QStringLiteral("sid"))), QStringLiteral("no"));
}

TEST_F(NativePlayerTest, ARefusedSubtitleWriteFailsWithItsCodeAndChangesNothing) {
    NativePlayer& p = makePlayer();
    runTask(p.open(Media(clip({.duration = 3000ms})), false));
    ASSERT_TRUE(until([&] { return p.state().tracks.audio.size() == 3; }));
    runTask(p.setSubtitleTrack(SubtitleTrack::noTrack()));
    const Track before = p.state().track;
    Recorder<Track> published(p.stream().track);

    SubtitleTrack bogus;
    bogus.id = QStringLiteral("not-a-track");
    const SubtitleTrack missing =
        SubtitleTrack::fromUri(temp.filePath(QStringLiteral("missing.srt")));
    for (const SubtitleTrack& track : {bogus, missing}) {
        SCOPED_TRACE(track.id.toStdString());
        const std::exception_ptr failure = runTaskFailure(p.setSubtitleTrack(track));
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const MpvRequestError& error) {
            EXPECT_LT(error.code, 0);
        }
        EXPECT_EQ(p.state().track, before);
    }
    EXPECT_TRUE(published.values.empty());
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("sid"))), QStringLiteral("no"));
}

} // namespace
} // namespace kestro::velune
