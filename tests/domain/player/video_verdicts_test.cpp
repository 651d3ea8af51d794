/*
 * Checks the text, equality and hashing of the video verdict values, the reading of the engine's
 * track list JSON, the load report built from a format name and that list, and the facts collected
 * when playback opens. The parsers are called directly on literal text, often from a table of
 * inputs and expected results. Only the open-facts reader is asynchronous: it gets a lambda in
 * place of the engine and is run to its end by runTask. Broken or absent input is expected to give
 * empty facts, not an error.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "domain/player/engine_load_report.h"
#include "domain/player/playback_open_facts.h"
#include "domain/player/video_verdicts.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

TEST(VideoVerdictValuesTest, TextForms) {
    // One value carries a codec name, the other only a kind. The table shows both ways the reason
    // is printed: by the codec name, or by the fixed phrase "unknown RealVideo".
    const UnsupportedVideo hevc{QStringLiteral("hevc"), UnsupportedVideoKind::codec};
    const UnsupportedVideo real{QString(), UnsupportedVideoKind::unknownRealVideo};
    const struct {
        QString text;
        const char* expected;
    } cases[] = {
        {VideoRouteVerdict::direct().toString(), "VideoRouteVerdict(direct)"},
        {VideoRouteVerdict::direct(true).toString(), "VideoRouteVerdict(direct, provisional)"},
        {VideoRouteVerdict::refused(hevc).toString(), "VideoRouteVerdict(unsupported, hevc)"},
        {VideoRouteChange{QStringLiteral("file:///a.rm"), VideoRouteVerdict::refused(real)}
             .toString(),
         "VideoRouteChange(VideoRouteVerdict(unsupported, unknown RealVideo))"},
        {FileEndError{-20, std::nullopt}.toString(), "FileEndError(-20)"},
        {FileEndError{-17, std::nullopt}.toString(), "FileEndError(-17 unknown format)"},
        {FileEndError{-20, VideoUndecodable{QStringLiteral("h264"), std::nullopt, false}}
             .toString(),
         "FileEndError(-20, VideoUndecodable(h264))"},
        {VideoUndecodable{}.toString(), "VideoUndecodable(?)"},
        {toString(PictureCheck::noPicture), "PictureCheck.noPicture"},
        {toString(VideoRoute::unsupported), "VideoRoute.unsupported"},
        {toString(HwdecState::softwareFallback), "HwdecState.softwareFallback"},
        {toString(GpuFallbackState::undecodable), "GpuFallbackState.undecodable"},
        {toString(DecoderFallbackOutcome::looping), "DecoderFallbackOutcome.looping"},
        {toString(LoadErrorFate::hold), "LoadErrorFate.hold"},
        {toString(UndecodableJudgement::fileGone), "UndecodableJudgement.fileGone"},
        {toString(NoPictureOutput::videoPlane), "NoPictureOutput.videoPlane"},
    };
    // EXPECT rather than ASSERT, so one wrong text does not hide the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));

    // route() keeps only the direction: the refusal's codec and the provisional mark do not show
    // in it.
    EXPECT_EQ(VideoRouteVerdict::refused(hevc).route(), VideoRoute::unsupported);
    EXPECT_EQ(VideoRouteVerdict::direct(true).route(), VideoRoute::direct);
    // Equal values hash alike; the kind takes part in both.
    EXPECT_EQ(qHash(hevc), qHash(UnsupportedVideo{QStringLiteral("hevc"), UnsupportedVideoKind::codec}));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_NE(hevc, (UnsupportedVideo{QStringLiteral("hevc"), UnsupportedVideoKind::unknownRealVideo}));
}

// The three readers must agree on the same text. A list is loaded once it is an array with a track
// object in it; a lone object or broken text counts as not loaded. A cover is counted among the
// video tracks but is not real video, so the albumart row gives loaded, no real video, one track.
TEST(TrackListVideoTest, OneParseServesEveryView) {
    // In the last row the string and the number are passed over and the "sub" entry adds no video,
    // which leaves one video track.
    const struct {
        const char* json;
        bool loaded;
        bool realVideo;
        qsizetype videoTracks;
    } cases[] = {
        {"[]", false, false, 0},
        {"not json", false, false, 0},
        {"{\"type\":\"video\"}", false, false, 0},
        {R"([{"type":"audio","id":1}])", true, false, 0},
        {R"([{"type":"video","albumart":true,"codec":"mjpeg"}])", true, false, 1},
        {R"([{"type":"video"}])", true, true, 1},
        // An "albumart" that is not the boolean true is no cover.
        {R"([{"type":"video","albumart":"yes"}])", true, true, 1},
        {R"(["video", 3, {"type":"sub"}, {"type":"video","albumart":false}])", true, true, 1},
    };
    // The JSON is streamed into each check because the compared booleans and counts would not tell
    // which row failed.
    for (const auto& c : cases) {
        const QString json = QString::fromUtf8(c.json);
        EXPECT_EQ(trackListLoaded(json), c.loaded) << c.json;
        EXPECT_EQ(trackListHasRealVideo(json), c.realVideo) << c.json;
        EXPECT_EQ(qsizetype(readTrackListVideo(json).video.size()), c.videoTracks) << c.json;
    }

    // The codec is trimmed and lower-cased, " HEVC " to "hevc", while the profile keeps its case.
    const TrackListVideo facts = readTrackListVideo(QStringLiteral(
        R"([{"type":"audio","id":1},{"type":"video","id":2,"codec":" HEVC ",)"
        R"("codec-profile":"Main 10","selected":true},{"type":"video","id":"3"}])"));
    EXPECT_TRUE(facts.hasAudio);
    // entries counts the audio track too, so it is 3 while video holds 2.
    EXPECT_EQ(facts.entries, 3);
    // ASSERT, because the lines below index video[0] and video[1].
    ASSERT_EQ(facts.video.size(), 2u);
    EXPECT_EQ(facts.video[0].id, 2);
    EXPECT_EQ(facts.video[0].codec, QStringLiteral("hevc"));
    EXPECT_EQ(facts.video[0].codecProfile, QStringLiteral("Main 10"));
    EXPECT_TRUE(facts.video[0].selected);
    EXPECT_EQ(facts.video[1].id, std::nullopt); // a text id is no id
    EXPECT_FALSE(readTrackListVideo(QStringLiteral(R"([{"type":"video"}])")).hasAudio);
}

TEST(EngineLoadReportTest, ParsesFormatAndVideoTracks) {
    // A format that is blank once trimmed gives no report at all, even beside a well-formed track
    // list.
    EXPECT_FALSE(parseEngineLoad(QStringLiteral("  "), QStringLiteral("[]")));

    // Audio entries are left out of the report. The second video's codec is a number, so the codec
    // is dropped but the track stays and prints as "video()".
    const auto report = parseEngineLoad(
        QStringLiteral(" mp3 "),
        QStringLiteral(R"([{"type":"audio","codec":"mp3","selected":true},)"
                       R"({"type":"video","codec":" MJPEG ","selected":true,"albumart":true},)"
                       R"({"type":"video","codec":7}])"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->toString(),
              QStringLiteral("EngineLoadReport(mp3, [video(mjpeg, selected, cover), video()])"));
    // The selected track is only a cover; the unselected one without a codec is what makes this
    // true. Neither selection nor a known codec is required.
    EXPECT_TRUE(loadHasRealVideo(*report));

    // With the cover as the only video track the answer turns to false, although that track is
    // selected and has a codec.
    const auto artOnly = parseEngineLoad(
        QStringLiteral("mp3"),
        QStringLiteral(R"([{"type":"video","codec":"mjpeg","selected":true,"albumart":true}])"));
    ASSERT_TRUE(artOnly);
    EXPECT_FALSE(loadHasRealVideo(*artOnly));

    // A broken track list still reports the format.
    const auto broken = parseEngineLoad(QStringLiteral("matroska"), QStringLiteral("[{"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->toString(), QStringLiteral("EngineLoadReport(matroska, [])"));
    EXPECT_EQ(EngineLoadReport::unrecognized().toString(),
              QStringLiteral("EngineLoadReport(unrecognized format)"));
}

// The hardware format is looked at before the pixel format, and the codec profile comes last. In
// the first row P010 gives 10 although nv12 stands for 8. From 9 up to 16 bits are read from the
// pixel names here; 7 and 17 are not taken as depths.
TEST(PlaybackOpenFactsTest, BitDepths) {
    // A profile only means something together with its codec: "main 10" gives 10 for hevc and
    // nothing for h264. A number inside an unfamiliar name is not enough either, so x2rgb10le
    // stays unknown.
    const struct {
        const char* codec;
        const char* profile;
        const char* hardware;
        const char* pixel;
        std::optional<int> bits;
    } cases[] = {
        {"hevc", "Main", "P010", "nv12", 10}, // the hardware format wins, lower-cased
        {"", "", "", "yuv420p10le", 10},
        {"", "", "", "yuva444p16be", 16},
        {"", "", "", "gray12le", 12},
        {"", "", "", "yuv420p9", 9},
        {"", "", "", "y210", 10},
        {"", "", "", " NV12 ", 8},
        {"", "", "", "pal8", 8},
        {"h264", "High", "", "yuv420p7", 8}, // 7 bits count for nothing: the profile decides
        {"", "", "", "yuv420p7", std::nullopt},
        {"", "", "", "p016", 16},
        {"", "", "", "x2rgb10le", std::nullopt},
        {"", "", "", "gray17", std::nullopt},
        {"HEVC", "Main 10", "", "", 10},
        {"h265", "main still picture", "", "", 8},
        {"hevc", "main 12", "", "", 12},
        {"h264", " high 10 intra ", "", "", 10},
        {"h264", "constrained baseline", "", "", 8},
        {"h264", "main 10", "", "", std::nullopt},
        {"vp9", "Profile 2", "", "", std::nullopt},
        {"hevc", "", "", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitDepthOf(QString::fromUtf8(c.codec), QString::fromUtf8(c.profile),
                             QString::fromUtf8(c.hardware), QString::fromUtf8(c.pixel)),
                  c.bits)
            << c.codec << "/" << c.profile << "/" << c.hardware << "/" << c.pixel;
}

TEST(PlaybackOpenFactsTest, ParsesReadsAndCompletes) {
    QStringList asked;
    // Holds no hardware pixel format and no profile, so the expected 10 bits can come only from
    // yuv420p10le. The blank current-ao must end up as null, not as a blank name.
    const MpvPropertyTexts texts{{QStringLiteral("hwdec-current"), QStringLiteral(" vaapi ")},
                                 {QStringLiteral("current-tracks/video/codec"), QStringLiteral("hevc")},
                                 {QStringLiteral("video-params/pixelformat"), QStringLiteral("yuv420p10le")},
                                 {QStringLiteral("current-ao"), QStringLiteral("  ")}};
    // The lambda captures by reference, which holds because runTask finishes the task before asked
    // and texts go out of scope.
    const PlaybackOpenEngineFacts facts =
        runTask(readPlaybackOpenEngineFacts([&](QStringList names)
                                                -> QCoro::Task<std::optional<MpvPropertyTexts>> {
            asked = names;
            co_return texts;
        }));
    // asked is overwritten by each call, so this also shows that the full key list went out in a
    // single request.
    EXPECT_EQ(asked, playbackOpenFactKeys());
    EXPECT_EQ(asked.first(), QStringLiteral("hwdec-current"));
    EXPECT_EQ(asked.last(), QStringLiteral("current-ao"));
    EXPECT_EQ(facts.toString(),
              QStringLiteral("PlaybackOpenEngineFacts(hwdec=vaapi codec=hevc bits=10 ao=null)"));

    // The co_return is not reached but makes the lambda a coroutine: the exception is then stored
    // in the task and appears when the reader awaits it, instead of at the call.
    const auto failing = [](QStringList) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
        throw std::runtime_error("engine gone");
        co_return std::nullopt;
    };
    const PlaybackOpenEngineFacts none = runTask(readPlaybackOpenEngineFacts(failing));
    EXPECT_EQ(none, PlaybackOpenEngineFacts{});
    EXPECT_EQ(none.toString(),
              QStringLiteral("PlaybackOpenEngineFacts(hwdec=null codec=null bits=null ao=null)"));
    // An engine that answers with nothing is treated like one that throws: both give default
    // facts.
    EXPECT_EQ(parsePlaybackOpenFacts(std::nullopt), PlaybackOpenEngineFacts{});

    PlaybackOpenEngineFacts h264;
    h264.codec = QStringLiteral("h264");
    h264.ao = QStringLiteral("pulse");
    // withVideo fills gaps only. The codec is already h264 and stays, the missing bits become 10,
    // and ao is not touched.
    const PlaybackOpenEngineFacts filled = h264.withVideo(10, QStringLiteral("hevc"));
    EXPECT_EQ(filled.codec, QStringLiteral("h264"));
    EXPECT_EQ(filled.bits, 10);
    EXPECT_EQ(filled.ao, QStringLiteral("pulse"));
    // A codec of spaces counts as absent, so the gap stays open.
    EXPECT_EQ(PlaybackOpenEngineFacts{}.withVideo(std::nullopt, QStringLiteral("  ")).codec,
              std::nullopt);
    EXPECT_EQ(PlaybackOpenEngineFacts{}.withVideo(8, QStringLiteral("av1")).codec,
              QStringLiteral("av1"));
    // Both sides hold h264, 10 and pulse. The hevc offered to the first was ignored, so the hashes
    // must match.
    EXPECT_EQ(qHash(filled), qHash(h264.withVideo(10, std::nullopt)));
}

} // namespace
} // namespace kestro::test
