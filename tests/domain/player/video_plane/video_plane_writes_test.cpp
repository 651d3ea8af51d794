// The plane's pure decisions: write lists per attach order, the attach order itself, what a
// video-params report asks for, the lifecycle states that detach, and the display size of a
// track list.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "domain/player/video_plane_writes.h"

namespace kestro {
namespace {

using Writes = MpvPropertyWrites;

// Lists are compared element by element, so the order of writes is part of what is checked. It has
// to be, because one list may write the same property twice with different values, such as vo
// first to null and then to mediacodec_embed.
TEST(VideoPlaneWritesTest, AttachAndDetachListsPerOrder) {
    using enum VideoPlaneAttachOrder;
    // The ending shared by all the attach lists. Surface size and wid are written before the vo
    // that draws into them, and vid comes last, so a track is selected once the output exists.
    const Writes tail{{"android-surface-size", "1920x1080"},
                      {"wid", "77"},
                      {"hwdec", "mediacodec"},
                      {"vo", "mediacodec_embed"},
                      {"vid", "auto"}};
    // Takes head by value and appends to that copy, so tail stays usable for the next row.
    auto with = [&](Writes head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Writes reselecting = with({{"vid", "no"}, {"vo", "null"}});
    struct Case {
        VideoPlaneAttachOrder order;
        bool voWasGpu;
        bool reselect;
        Writes writes;
    };
    // surfaceFirst starts by dropping the track even when reselect is false, and the other two
    // orders do so when reselect is true. Without it, legacy still resets vo to null first, while
    // inPlace does that just when the output was gpu; from a non-gpu output inPlace writes the
    // bare tail.
    for (const Case& c : std::vector<Case>{
             {surfaceFirst, false, false, reselecting},
             {surfaceFirst, true, false, reselecting},
             {inPlace, false, true, reselecting},
             {legacy, false, true, reselecting},
             {inPlace, false, false, tail},
             {inPlace, true, false, with({{"vo", "null"}})},
             {legacy, false, false, with({{"vo", "null"}})},
             {legacy, true, false, with({{"vo", "null"}})},
         }) {
        EXPECT_EQ(videoPlaneAttachWrites(c.order, c.voWasGpu, c.reselect, 1920, 1080, 77),
                  c.writes)
            << toName(c.order).toStdString() << " gpu=" << c.voWasGpu
            << " reselect=" << c.reselect;
    }
    // legacy tears the output down while the track is still selected and deselects it last. The
    // other orders deselect first, so the same three writes appear in a different sequence.
    EXPECT_EQ(videoPlaneDetachWrites(legacy), (Writes{{"vo", "null"}, {"wid", "0"}, {"vid", "no"}}));
    for (const VideoPlaneAttachOrder order : {inPlace, surfaceFirst})
        EXPECT_EQ(videoPlaneDetachWrites(order),
                  (Writes{{"vid", "no"}, {"vo", "null"}, {"wid", "0"}}));
    // The track is off while vo passes through null to gpu and hwdec is turned off, and it is
    // selected again as the last step.
    EXPECT_EQ(videoPlaneGpuSwitchWrites(), (Writes{{"vid", "no"},
                                                   {"vo", "null"},
                                                   {"vo", "gpu"},
                                                   {"hwdec", "no"},
                                                   {"vid", "auto"}}));
    // With no track to play, neither vid nor the surface properties are written; just the output
    // and its decoder mode change.
    EXPECT_EQ(videoPlaneEmbedWithoutTrackWrites(),
              (Writes{{"vo", "null"}, {"hwdec", "mediacodec"}, {"vo", "mediacodec_embed"}}));
}

TEST(VideoPlaneWritesTest, AttachOrderFromTheEngineVersionAndTheFile) {
    using enum VideoPlaneAttachOrder;
    struct Case {
        const char* version;
        bool audio, legacyRequested, refreshable;
        VideoPlaneAttachOrder order;
    };
    // A legacy request wins over a new engine, and a version below 0.41 or one that cannot be read
    // falls back to legacy too. From 0.41 on, surfaceFirst needs both audio and a refreshable
    // file; lacking either gives inPlace. The second row also shows that a leading v and a suffix
    // such as -dirty do not hinder the parsing.
    for (const Case& c : std::vector<Case>{
             {"mpv 0.41.0", true, false, true, surfaceFirst},
             {"mpv v0.41.2-dirty", false, false, true, inPlace},
             {"mpv 0.41.0", true, false, false, inPlace},
             {"mpv 0.41.0", true, true, true, legacy},
             {"mpv 0.40.0", true, false, true, legacy},
             {"mpv 0.36.0", true, false, true, legacy},
             {"mpv 0.35.1", false, false, false, legacy},
             {"", true, false, true, legacy},
             {"mpv-version unread", true, false, true, legacy},
         }) {
        EXPECT_EQ(videoPlaneAttachOrderFor(QString::fromLatin1(c.version), c.audio,
                                           c.legacyRequested, c.refreshable),
                  c.order)
            << c.version << " audio=" << c.audio << " legacy=" << c.legacyRequested
            << " refreshable=" << c.refreshable;
    }
}

TEST(VideoPlaneWritesTest, ParamsActionTable) {
    using enum VideoPlaneParamsAction;
    const VideoPlaneSize hd{1920, 1080};
    struct Case {
        VideoPlaneSize attached, next;
        std::optional<VideoPlaneSize> pending;
        VideoPlaneParamsAction action;
    };
    // An empty attached size means that no plane is attached yet. A pending size is compared
    // before the attached one: a report equal to it is ignored as already under way, while a
    // different report attaches, even when it equals the attached size as in the last row. A
    // report with a zero side is ignored.
    for (const Case& c : std::vector<Case>{
             {{}, {0, 720}, std::nullopt, ignore},
             {{}, {1280, 0}, std::nullopt, ignore},
             {{}, hd, std::nullopt, attach},
             {hd, hd, std::nullopt, verifySameSize},
             {hd, {1280, 720}, std::nullopt, attach},
             {{}, hd, hd, ignore},
             {hd, {1080, 1920}, hd, attach},
             {hd, hd, VideoPlaneSize{1280, 720}, attach},
         }) {
        EXPECT_EQ(videoPlaneParamsAction(c.attached, c.next, c.pending), c.action)
            << c.next.width << "x" << c.next.height;
    }
}

TEST(VideoPlaneWritesTest, EveryLifecycleStateButResumedDetaches) {
    using enum AppLifecycleState;
    EXPECT_FALSE(planeLifecycleDetaches(resumed));
    // A state missing from this list would go unchecked, so a new lifecycle state needs an entry
    // here.
    for (const AppLifecycleState state : {inactive, paused, hidden, detached})
        EXPECT_TRUE(planeLifecycleDetaches(state)) << toWire(state).toStdString();
}

TEST(VideoPlaneWritesTest, DisplaySizeOfATrackList) {
    // Its 500x500 would be a valid size, so a result of 500x500 would show that album art was not
    // passed over.
    const QString art = R"({"type":"video","albumart":true,"demux-w":500,"demux-h":500})";
    // Splices the fields in after a comma, so they must be a non-empty piece of a JSON object.
    auto video = [](const QString& fields) {
        return QStringLiteral(R"({"type":"video","albumart":false,%1})").arg(fields);
    };
    struct Case {
        QString json;
        std::optional<VideoPlaneSize> size;
    };
    // The aspect stretches one side and never shrinks the other: 720 * 1.4222 = 1023.98 is cut to
    // 1023, while 0.8 leaves the width and gives 576 / 0.8 = 720 lines. Rotation by 90 or 270
    // swaps the sides after that. An aspect of 0 counts as square, but a missing, zero or
    // non-numeric side gives no size, and so does a result too large for an int or a root that is
    // not an array.
    for (const Case& c : std::vector<Case>{
             {"[" + video(R"("demux-w":720,"demux-h":576,"demux-par":1.4222)") + "]",
              VideoPlaneSize{1023, 576}},
             {"[" + video(R"("demux-w":720,"demux-h":576,"demux-par":1.4222,"demux-rotation":90)") +
                  "]",
              VideoPlaneSize{576, 1023}},
             {"[" + video(R"("demux-w":720,"demux-h":576,"demux-par":0.8)") + "]",
              VideoPlaneSize{720, 720}},
             {"[" + video(R"("demux-w":1920,"demux-h":1080,"demux-rotation":270)") + "]",
              VideoPlaneSize{1080, 1920}},
             {"[" + video(R"("demux-w":1920,"demux-h":1080,"demux-par":0)") + "]",
              VideoPlaneSize{1920, 1080}},
             // The first real video track counts; album art and other types are passed over.
             {R"([{"type":"audio","demux-w":1,"demux-h":1},)" + art + "," +
                  video(R"("demux-w":640,"demux-h":360)") + "]",
              VideoPlaneSize{640, 360}},
             {"[" + art + "]", std::nullopt},
             {"[" + video(R"("demux-w":"720","demux-h":576)") + "]", std::nullopt},
             {"[" + video(R"("demux-w":0,"demux-h":576)") + "]", std::nullopt},
             {"[" + video(R"("demux-h":576)") + "]", std::nullopt},
             // A crafted aspect that would overflow an int.
             {"[" + video(R"("demux-w":2000000000,"demux-h":576,"demux-par":1e300)") + "]",
              std::nullopt},
             {"[" + video(R"("demux-w":1e308,"demux-h":576,"demux-par":10)") + "]", std::nullopt},
             {"[" + video(R"("demux-w":720,"demux-h":1,"demux-par":1e-300)") + "]", std::nullopt},
             {R"({"type":"video"})", std::nullopt},
             {"not json", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(videoTrackDisplaySize(c.json), c.size) << c.json.toStdString();
    }
}

} // namespace
} // namespace kestro
