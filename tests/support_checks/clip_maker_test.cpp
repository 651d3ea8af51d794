/*
 * Makes small media clips with ClipMaker and checks them from outside, mostly by reading ffprobe's
 * JSON report. The fixture points the clip cache at a directory of its own for each test, so the
 * number of files there tells how many different clips were really made. The tests cover tracks,
 * tags and chapters in MP4 and MKV, subtitle order and styling, and reuse of identical clips.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tuple>

#include "support/clip_maker.h"
#include "support/temp_dir.h"

using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

// Returns ffprobe's report with its streams, chapters and format sections. If ffprobe is missing
// or prints nothing, the parse throws and the calling test fails there.
nlohmann::json probe(const QString& path) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                   QStringLiteral("-show_chapters"), QStringLiteral("-show_format"),
                   QStringLiteral("-of"), QStringLiteral("json"), path});
    EXPECT_TRUE(ffprobe.waitForFinished(30'000));
    return nlohmann::json::parse(ffprobe.readAllStandardOutput().toStdString());
}

// Keeps the order of the file, so index 1 of the audio list is the second audio track whatever
// other streams lie between.
std::vector<nlohmann::json> streamsOf(const nlohmann::json& info, const std::string& type) {
    std::vector<nlohmann::json> streams;
    for (const auto& s : info.at("streams")) {
        if (s.at("codec_type") == type)
            streams.push_back(s);
    }
    return streams;
}

class ClipMakerTest : public ::testing::Test {
protected:
    TempDir temp;
    TempDir cache;
    EnvGuard env;
    // Both directories exist by the time this body runs, since members are constructed first.
    // Without the private cache, clips left by other tests would spoil the file counts.
    ClipMakerTest() { env.set("KESTRO_TEST_CLIP_CACHE", cache.path()); }
};

TEST_F(ClipMakerTest, MakesClipsWithTheTracksAndChaptersAsked) {
    ClipMaker clips(temp.path());
    const QString path = clips.make(ClipPlan{
        .duration = 3s,
        .size = QSize(160, 120),
        .container = ClipContainer::Mp4,
        .audio = {QStringLiteral("eng"), QStringLiteral("Main")},
        .extraAudioTracks = {{QStringLiteral("jpn"), {}}},
        .subtitle =
            ClipSubtitle{QStringLiteral("chi"), {}, {{0ms, 1500ms, QStringLiteral("你好")}}},
        .chapters = {{0ms, QStringLiteral("Opening")}, {2s, QStringLiteral("End")}},
    });
    EXPECT_TRUE(path.startsWith(temp.path()));
    const auto info = probe(path);

    const auto video = streamsOf(info, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].at("width"), 160);
    const auto audio = streamsOf(info, "audio");
    // The main track plus one extra; the main one must come first.
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0].at("tags").at("language"), "eng");
    EXPECT_EQ(audio[1].at("tags").at("language"), "jpn");
    const auto subtitles = streamsOf(info, "subtitle");
    ASSERT_EQ(subtitles.size(), 1u);
    // The plan names no subtitle codec; in MP4 the text track is expected as mov_text, while the
    // MKV test below expects subrip.
    EXPECT_EQ(subtitles[0].at("codec_name"), "mov_text");
    EXPECT_EQ(subtitles[0].at("tags").at("language"), "chi");
    ASSERT_EQ(info.at("chapters").size(), 2u);
    EXPECT_EQ(info.at("chapters")[1].at("tags").at("title"), "End");
    // Frames and audio packets rarely end exactly at 3 s, so a tenth of a second either way is
    // accepted.
    EXPECT_NEAR(std::stod(info.at("format").at("duration").get<std::string>()), 3.0, 0.1);

    // faststart: the index comes before the media data.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat"));
}

TEST_F(ClipMakerTest, MkvClipsCarrySubripAndTitles) {
    ClipMaker clips(temp.path());
    const QString path = clips.make(
        ClipPlan{
            .duration = 1s,
            .audio = {QStringLiteral("fre"), QStringLiteral("Français")},
            .subtitle = ClipSubtitle{},
            .title = QStringLiteral("Test clip"),
        },
        QStringLiteral("media/clip.mkv"));
    // A relative name, subdirectory included, is resolved below the directory the ClipMaker was
    // given.
    EXPECT_EQ(path, temp.filePath(QStringLiteral("media/clip.mkv")));
    const auto info = probe(path);
    const auto audio = streamsOf(info, "audio");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].at("tags").at("title"), "Français");
    EXPECT_EQ(streamsOf(info, "subtitle").at(0).at("codec_name"), "subrip");
    EXPECT_EQ(info.at("format").at("tags").at("title"), "Test clip");
    EXPECT_TRUE(info.at("chapters").empty());
}

TEST_F(ClipMakerTest, SubtitleTracksKeepTheirOrderFlagsAndAssEvents) {
    ClipMaker clips(temp.path());
    const QString path = clips.make(subtitleTracksClip(1s));
    const auto subtitles = streamsOf(probe(path), "subtitle");
    ASSERT_EQ(subtitles.size(), 5u);
    // Codec, language, title and forced flag in track order. Two tracks share the language "chi",
    // so only title and position tell them apart.
    const std::vector<std::tuple<std::string, std::string, std::string, int>> expected{
        {"subrip", "eng", "English", 0}, {"subrip", "chi", "简体", 0}, {"subrip", "chi", "繁體", 0},
        {"subrip", "eng", "Forced", 1},  {"ass", "eng", "Styled", 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [codec, language, title, forced] = expected[i];
        // Names the failing track by index, since the expectations below look the same for each.
        SCOPED_TRACE(i);
        EXPECT_EQ(subtitles[i].at("codec_name"), codec);
        EXPECT_EQ(subtitles[i].at("tags").at("language"), language);
        EXPECT_EQ(subtitles[i].at("tags").at("title"), title);
        EXPECT_EQ(subtitles[i].at("disposition").at("forced"), forced);
    }
    // Stream specifiers count from zero, so 0:s:4 is the fifth subtitle track, the ASS one. It is
    // written to standard output as text, which shows whether the override tags survived.
    const QByteArray events =
        runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:s:4"),
                   QStringLiteral("-f"), QStringLiteral("ass"), QStringLiteral("-")});
    EXPECT_TRUE(events.contains("{\\pos(192,40)}Kestro positioned")) << events.toStdString();
    EXPECT_TRUE(events.contains("{\\move(20,120,360,120)}Kestro moving"));

    // A subtitle option the command does not show still makes another clip.
    ClipPlan plain = subtitleTracksClip(1s);
    // Only the cues of the last extra subtitle change, so the cache has to tell clips apart by cue
    // text as well. The first clip and this one make two files.
    plain.extraSubtitles.back().cues = {{0ms, 500ms, QStringLiteral("{\\pos(1,1)}x")}};
    clips.make(plain);
    EXPECT_EQ(QDir(cache.path()).entryInfoList(QDir::Files).size(), 2);
}

TEST_F(ClipMakerTest, IdenticalClipsAreMadeOnceAndCopied) {
    ClipMaker clips(temp.path());
    const ClipPlan clip{.duration = 1s, .size = QSize(64, 48)};
    const QString first = clips.make(clip, QStringLiteral("a.mkv"));
    const auto cached = QDir(cache.path()).entryInfoList(QDir::Files);
    ASSERT_EQ(cached.size(), 1);
    // Taken before the second make, so that a rewrite of the cached file would show as a later
    // time.
    const auto madeAt = cached[0].lastModified();

    const QString second = clips.make(clip, QStringLiteral("b.mkv"));
    EXPECT_EQ(QDir(cache.path()).entryInfoList(QDir::Files).size(), 1);
    // QFileInfo caches what it has read, so a new one is built from the path to see the file's
    // present time.
    EXPECT_EQ(QFileInfo(cached[0].filePath()).lastModified(), madeAt);
    EXPECT_EQ(temp.readFile(QStringLiteral("a.mkv")), temp.readFile(QStringLiteral("b.mkv")));

    // Any difference is another clip.
    clips.make(ClipPlan{.duration = 1s, .size = QSize(64, 48), .frameRate = 10});
    EXPECT_EQ(QDir(cache.path()).entryInfoList(QDir::Files).size(), 2);
}

} // namespace
