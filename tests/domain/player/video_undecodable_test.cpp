/*
 * Checks how mpv's log lines about a failed video decoder are turned into a verdict on the file,
 * layer by layer. The first tests feed literal track lists and property texts to pure functions,
 * which judge one line, name the picture it concerns and settle several groups of lines together.
 * The later ones drive the hold, which gathers lines over a time window before reading the facts,
 * and the gate, where a caller waits for that hold to finish. Both run on a scripted clock, so a
 * test first advances the timers and then pumps the event loop with settleVerdicts before it looks
 * at results. The current file is a plain number in the fixtures, and changing it stands for a
 * file switch.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "domain/player/video_undecodable.h"
#include "support/run_task.h"
#include "support/scripted_timers.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;
using Kind = VideoVerdictFate::Kind;

// The codec is taken from between the quotes, so this wording can be matched against the codecs in
// the track list.
const QString kUndecodableHevcInit = QStringLiteral("Failed to initialize a decoder for codec 'hevc'");
const QString kMjpegInit = QStringLiteral("Failed to initialize a decoder for codec 'mjpeg'");
// Names no codec, so the picture it concerns has to come from the standing verdict or from the
// codecs the file is known to have.
const QString kUndecodableMidStream = QStringLiteral("No decoding method left for this stream.");

// One round may not be enough, because a coroutine resumed in one round can post work for the
// next. The count is fixed so that a test with a read that stays blocked still returns.
void settleVerdicts() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Builds the answer mpv would give to one read. An empty audioId means that no sound is playing,
// and an empty pixelFormat leaves the bit depth to the track's codec profile.
MpvPropertyTexts factsOf(const char* trackList, const char* vid, const char* audioId,
                         const char* pixelFormat = "") {
    return {{QStringLiteral("track-list"), QString::fromUtf8(trackList)},
            {QStringLiteral("vid"), QString::fromUtf8(vid)},
            {QStringLiteral("current-tracks/audio/id"), QString::fromUtf8(audioId)},
            {QStringLiteral("video-params/pixelformat"), QString::fromUtf8(pixelFormat)}};
}

// The profile "Main 10" yields a depth of 10 bits as long as no pixel format says otherwise.
constexpr const char* kHevcWithSound =
    R"([{"type":"video","id":1,"codec":"hevc","codec-profile":"Main 10","selected":true},)"
    R"({"type":"audio","id":1,"selected":true}])";
// The cover is a track of type video as well; its albumart flag is what keeps a failed mjpeg
// decoder from being blamed on the picture.
constexpr const char* kH264WithCover =
    R"([{"type":"video","id":1,"codec":"h264","selected":true},)"
    R"({"type":"video","id":2,"codec":"mjpeg","albumart":true},{"type":"audio","id":1}])";
// Without a profile the depth stays unknown, so the verdict prints as plain hevc, and there is no
// audio track to play on.
constexpr const char* kHevcSilent = R"([{"type":"video","id":1,"codec":"hevc"}])";

TEST(JudgeVideoVerdictTest, Fates) {
    const std::optional<VideoUndecodable> none;
    const VideoUndecodable standingHevc{QStringLiteral("hevc"), std::nullopt, false};
    const QSet<QString> hevc{QStringLiteral("hevc")};
    const struct {
        const char* name;
        // Decides the outcome when nothing is left to play: without frames the fate is "nothing
        // plays", but once frames were seen the line is published as an ordinary error.
        bool framesSeen;
        // Frames that arrived after the line disprove it, so the fate is recovered even though the
        // track list still shows no selected video.
        bool framesSince;
        QString line;
        // nullopt means that mpv gave no answer, which leaves the line to the funnel. That differs
        // from an answer with an empty track list, which means that the file has ended.
        std::optional<MpvPropertyTexts> facts;
        std::optional<VideoUndecodable> standing;
        // Compared through toString, so the reason and the printed codec and depth are checked
        // too. In the 12-bit row the pixel format yuv420p12le overrides the profile "Main 10".
        const char* fate;
        // Separate from the fate: two lines may both be published while just one of them is about
        // the picture. Settling uses it to decide whether a standing notice covers a line.
        bool concernsPicture;
    } cases[] = {
        {"no answer", false, false, kUndecodableHevcInit, std::nullopt, none,
         "publish (mpv did not answer: left to the funnel)", false},
        {"no answer, the standing codec", false, false, kUndecodableHevcInit, std::nullopt, standingHevc,
         "publish (mpv did not answer: left to the funnel)", true},
        {"no answer, mid-stream", false, false, kUndecodableMidStream, std::nullopt, none,
         "publish (mpv did not answer: left to the funnel)", true},
        {"sound plays on", false, false, kUndecodableHevcInit, factsOf(kHevcWithSound, "no", "1"), none,
         "undecodable: VideoUndecodable(hevc 10-bit) (no decoder opened; sound plays on)", true},
        {"mid-stream with sound: depth from the pixel format", true, false, kUndecodableMidStream,
         factsOf(kHevcWithSound, "1", "1", "yuv420p12le"), none,
         "undecodable: VideoUndecodable(hevc 12-bit, mid-stream) (the decoder failed mid-stream "
         "and none is left; sound plays on)",
         true},
        {"cover art", false, false, kMjpegInit, factsOf(kH264WithCover, "no", "1"), none,
         "publish (cover art)", false},
        {"another stream's decoder", false, false,
         QStringLiteral("Failed to initialize a decoder for codec 'vp9'"),
         factsOf(kHevcWithSound, "no", "1"), none,
         "publish (no video track is vp9: another stream's decoder)", false},
        {"no codec named", false, false, QStringLiteral("Failed to initialize a decoder for codec"),
         factsOf(kHevcWithSound, "no", "1"), none, "publish (the verdict names no codec)", false},
        {"mid-stream without a picture track", false, false, kUndecodableMidStream,
         factsOf(R"([{"type":"audio","id":1}])", "no", "1"), none, "publish (no picture track)",
         true},
        {"frames since", false, true, kUndecodableHevcInit, factsOf(kHevcWithSound, "no", "1"), none,
         "recovered (frames arrived since the verdict)", true},
        {"selected again", false, false, kUndecodableHevcInit, factsOf(kHevcWithSound, " 1 ", "1"), none,
         "recovered (the video track is selected again (vid=1))", true},
        {"no sound, frames seen", true, false, kUndecodableHevcInit, factsOf(kHevcSilent, "no", ""), none,
         "publish (no sound either: nothing plays)", true},
        {"no sound", false, false, kUndecodableHevcInit, factsOf(kHevcSilent, "no", ""), none,
         "nothing plays: VideoUndecodable(hevc) (the file has no sound)", true},
        {"empty list: the file ended", false, false, kUndecodableHevcInit, factsOf("[]", "", ""), none,
         "nothing plays: VideoUndecodable(hevc) (mpv ended the file)", true},
        {"empty list, frames seen", true, false, kUndecodableHevcInit, factsOf("[]", "", ""), none,
         "publish (nothing plays: mpv ended the file)", false},
    };
    // The selected track counts as recovery for a decoder that failed to open: vid " 1 " is
    // trimmed and read as selected. The mid-stream row also has vid 1 and is still undecodable, so
    // a selected track does not clear that kind of line.
    for (const auto& c : cases) {
        const VideoVerdictFate fate = judgeVideoVerdict(c.framesSeen, hevc, c.framesSince, 1,
                                                        c.line, c.facts, c.standing);
        EXPECT_EQ(fate.toString(), QString::fromUtf8(c.fate)) << c.name;
        EXPECT_EQ(fate.concernsPicture, c.concernsPicture) << c.name;
    }
}

// Neither video track is marked as selected here, so the choice falls to the track id passed in.
TEST(JudgeVideoVerdictTest, PicksTheSelectedThenThePlayedTrack) {
    const char* twoHevc = R"([{"type":"video","id":1,"codec":"hevc"},)"
                          R"({"type":"video","id":2,"codec":"hevc","codec-profile":"Main 10"},)"
                          R"({"type":"audio","id":1}])";
    // Dereferencing the verdict relies on the fate being undecodable, which holds because the list
    // has an audio track and audio id 1 is playing.
    const auto depthFor = [&](std::optional<qint64> trackId) {
        return judgeVideoVerdict(false, {}, false, trackId, kUndecodableHevcInit,
                                 factsOf(twoHevc, "no", "1"), std::nullopt)
            .verdict->bitDepth;
    };
    // Both tracks are hevc, so the codec alone cannot tell them apart. Id 2 leads to the "Main 10"
    // track and 10 bits; without an id the first match is used, and that one has no profile.
    EXPECT_EQ(depthFor(2), 10);
    EXPECT_EQ(depthFor(std::nullopt), std::nullopt);
}

TEST(PictureOfVerdictTest, NamesAPictureOnlyForVideoCodecs) {
    // A made-up codec that is not among the known names, so a row can accept it only through this
    // standing verdict.
    const VideoUndecodable standing{QStringLiteral("av2x"), std::nullopt, false};
    const struct {
        QString line;
        QSet<QString> codecs;
        std::optional<VideoUndecodable> standing;
        std::optional<VideoUndecodable> picture;
    } cases[] = {
        {kUndecodableMidStream, {QStringLiteral("h264")}, std::nullopt,
         VideoUndecodable{QStringLiteral("h264"), std::nullopt, true}},
        {kUndecodableMidStream, {QStringLiteral("h264"), QStringLiteral("hevc")}, std::nullopt,
         VideoUndecodable{QString(), std::nullopt, true}},
        {kUndecodableMidStream, {QStringLiteral("h264")}, standing,
         VideoUndecodable{QStringLiteral("av2x"), std::nullopt, true}},
        {kUndecodableHevcInit, {}, std::nullopt, VideoUndecodable{QStringLiteral("hevc"), std::nullopt, false}},
        {QStringLiteral("Failed to initialize a decoder for codec 'av2x'"), {}, std::nullopt,
         std::nullopt},
        {QStringLiteral("Failed to initialize a decoder for codec 'av2x'"), {}, standing,
         VideoUndecodable{QStringLiteral("av2x"), std::nullopt, false}},
        {QStringLiteral("Failed to initialize a decoder for codec 'zz'"), {QStringLiteral("zz")},
         std::nullopt, VideoUndecodable{QStringLiteral("zz"), std::nullopt, false}},
        {QStringLiteral("Failed to initialize a decoder for codec ''"), {}, std::nullopt,
         std::nullopt},
    };
    // A named codec is accepted if it is a known video codec, one of the file's codecs or the
    // standing one; otherwise no picture is named. A mid-stream line takes the standing codec
    // first, then the file's codec if there is exactly one. With two candidates it still concerns
    // the picture but leaves the name empty, and its mid-stream flag is set even when the standing
    // verdict's is not.
    for (const auto& c : cases)
        EXPECT_EQ(pictureOfVerdict(c.line, c.codecs, c.standing), c.picture) << c.line.toStdString();
    // The name has to match as a whole: mjpeg begins mjpeg2000 but is also the codec of cover art,
    // so a prefix match would take covers for pictures.
    EXPECT_TRUE(isKnownVideoCodecName(QStringLiteral("mjpeg2000")));
    EXPECT_FALSE(isKnownVideoCodecName(QStringLiteral("mjpeg")));
}

TEST(SettleVideoVerdictsTest, TheNoticeCoversLinesAboutThePicture) {
    const std::vector<JudgedVerdictGroup> groups{
        {3, false, {kUndecodableHevcInit}},
        {4, false, {QStringLiteral("x"), kUndecodableMidStream}},
        {5, false, {kMjpegInit}},
    };
    // No answer: the mid-stream line concerns the picture, and the standing notice covers it.
    const VideoUndecodable standing{QStringLiteral("hevc"), std::nullopt, false};
    // Facts are nullopt, so what is covered rests on the standing hevc notice alone.
    const VideoVerdictSettlement unanswered =
        settleVideoVerdicts(7, false, {}, groups, std::nullopt, std::nullopt, standing);
    EXPECT_EQ(unanswered.file, 7);
    EXPECT_EQ(unanswered.undecodable, std::nullopt);
    ASSERT_EQ(unanswered.verdicts.size(), 3u);
    // Covered because the codec in the line is the one the standing notice already reports.
    EXPECT_TRUE(unanswered.verdicts[0].covered);
    // One line about the picture is enough to cover the whole group, although "x" says nothing
    // about it.
    EXPECT_TRUE(unanswered.verdicts[1].covered);
    EXPECT_FALSE(unanswered.verdicts[2].covered);
    // The group's lines and its error mark pass through unchanged, since the applier needs both
    // later to decide what to publish.
    EXPECT_EQ(unanswered.verdicts[1].lines, (QStringList{QStringLiteral("x"), kUndecodableMidStream}));
    EXPECT_EQ(unanswered.verdicts[1].errorMark, 4);
    EXPECT_EQ(unanswered.verdicts[0].toString(),
              QStringLiteral("publish (mpv did not answer: left to the funnel) — covered by the "
                             "notice"));

    // Answered: the hevc line brings the verdict, the cover-art line stays uncovered.
    const VideoVerdictSettlement answered = settleVideoVerdicts(
        7, false, {}, {groups[0], groups[2]}, 1,
        factsOf(R"([{"type":"video","id":1,"codec":"hevc","selected":true},)"
                R"({"type":"video","id":2,"codec":"mjpeg","albumart":true},{"type":"audio"}])",
                "no", "1"),
        std::nullopt);
    // Equal to the standing value because this track entry has no profile and the facts no pixel
    // format, which leaves the depth empty.
    EXPECT_EQ(answered.undecodable, standing);
    EXPECT_EQ(answered.verdicts[1].fate.toString(), QStringLiteral("publish (cover art)"));
    // A new verdict in the same settlement does not cover the cover-art line, because that line is
    // not about the picture.
    EXPECT_FALSE(answered.verdicts[1].covered);
}

// The hold over scripted timers and a scripted fact reader.
class VideoVerdictHoldTest : public ::testing::Test {
protected:
    VideoVerdictHoldTest() {
        VideoVerdictHold::Inputs inputs;
        // Reads the member at the time of the call, so a test switches files by assigning current,
        // without telling the hold.
        inputs.isCurrent = [this](qint64 file) { return file == current; };
        inputs.onVerdicts = [this](VideoVerdictSettlement s) { settlements.push_back(s); };
        // Goes through the hold pointer, which is set after the constructor returns, so the hold
        // must not report a change while it is being built.
        inputs.holdingChanged = [this] { holdingSeen.push_back(hold->holding()); };
        // The scripted reader hands out the answers in order and returns nullopt once they run
        // out. After the co_await it still reaches the fixture through the lambda's capture, which
        // lives in the closure and not in the coroutine frame, so the closure must outlive a
        // waiting read.
        inputs.readFacts = [this](QStringList keys) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
            readKeys = keys;
            // Counted before the gate, so a read that is still blocked already shows up in the
            // count.
            ++reads;
            if (readGate) {
                const SharedFuture<void> opened = readGate->future();
                co_await opened;
            }
            if (answers.empty())
                co_return std::nullopt;
            std::optional<MpvPropertyTexts> answer = answers.front();
            answers.erase(answers.begin());
            co_return answer;
        };
        inputs.framesSeen = [] { return false; };
        inputs.videoCodecs = [] { return QSet<QString>{QStringLiteral("hevc")}; };
        inputs.videoTrackId = [] { return std::optional<qint64>(1); };
        inputs.standing = [] { return std::optional<VideoUndecodable>(); };
        inputs.timers = timers.starter();
        hold = std::make_unique<VideoVerdictHold>(std::move(inputs));
    }

    ScriptedClock clock;
    // Takes the clock by name in its initialiser, so the clock has to be declared above it.
    ScriptedTimers timers{clock};
    qint64 current = 1;
    std::vector<VideoVerdictSettlement> settlements;
    std::vector<bool> holdingSeen;
    // One answer is enough for one window; a second read in the same test gets nullopt unless the
    // test replaces the list.
    std::vector<std::optional<MpvPropertyTexts>> answers{factsOf(kHevcWithSound, "no", "1")};
    QStringList readKeys;
    int reads = 0;
    // When set, reads wait until it completes.
    std::optional<SharedFuture<void>::Promise> readGate;
    // Declared last and so destroyed first, while the timers and vectors its callbacks use still
    // exist.
    std::unique_ptr<VideoVerdictHold> hold;
};

TEST_F(VideoVerdictHoldTest, LinesApartAreJudgedTogetherTwoSecondsAfterTheLast) {
    // Too general to be a verdict, so it is refused and opens no window. It is kept only when
    // passed as a line leading up to a real verdict, as in the next call.
    EXPECT_FALSE(hold->offer(QStringLiteral("Could not open codec."), {}, 1, 0));
    EXPECT_TRUE(hold->offer(kUndecodableHevcInit, {QStringLiteral("Could not open codec.")}, 1, 0));
    timers.advance(1500ms);
    // Restarts the quiet period: the window now ends at 1500 + 2000 = 3500 ms, so at 3499 ms there
    // is still no settlement.
    EXPECT_TRUE(hold->offer(kUndecodableMidStream, {}, 1, 1));
    timers.advance(1999ms);
    settleVerdicts();
    EXPECT_TRUE(settlements.empty());
    EXPECT_TRUE(hold->holding());
    timers.advance(1ms);
    settleVerdicts();
    // Both groups share one read, so they are judged by the same facts.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(readKeys, videoVerdictFactKeys());
    ASSERT_EQ(settlements.size(), 1u);
    ASSERT_EQ(settlements[0].verdicts.size(), 2u);
    EXPECT_EQ(settlements[0].verdicts[0].lines,
              (QStringList{QStringLiteral("Could not open codec."), kUndecodableHevcInit}));
    EXPECT_EQ(settlements[0].verdicts[1].errorMark, 1);
    EXPECT_FALSE(hold->holding());
    // The second line joined an open window, so it caused no further change notice.
    EXPECT_EQ(holdingSeen, (std::vector<bool>{true, false}));
}

TEST_F(VideoVerdictHoldTest, AWindowIsJudgedEightSecondsAfterItOpenedAtMost) {
    // Lines arrive at 0 to 7 s, and gaps of 1 s keep restarting the 2 s quiet period. By that rule
    // alone the window would end at 9 s; the limit ends it at 8 s. The eight equal lines stay
    // eight groups.
    for (auto at = 0ms; at < 8s; at += 1s) {
        hold->offer(kUndecodableHevcInit, {}, 1, 0);
        timers.advance(1s);
    }
    settleVerdicts();
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].verdicts.size(), 8u);
}

TEST_F(VideoVerdictHoldTest, ANoAnswerIsReadOnceMoreThenLeftToTheFunnel) {
    answers = {std::nullopt, std::nullopt};
    hold->offer(kUndecodableHevcInit, {}, 1, 0);
    timers.advance(2s);
    settleVerdicts();
    // The second read follows the first failed one without the clock moving again.
    EXPECT_EQ(reads, 2);
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].verdicts[0].fate.reason,
              QStringLiteral("mpv did not answer: left to the funnel"));
}

TEST_F(VideoVerdictHoldTest, ReleaseAndANewFileEndTheWindow) {
    hold->offer(kUndecodableHevcInit, {}, 1, 0);
    // Settles at once, with no event loop round and no read, and passes the given reason on as the
    // fate's reason.
    hold->release(1, QStringLiteral("the file has no sound: nothing to hold for"), true);
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].verdicts[0].fate,
              VideoVerdictFate::publish(
                  QStringLiteral("the file has no sound: nothing to hold for"), false, true));
    EXPECT_FALSE(hold->holding());

    hold->offer(kUndecodableHevcInit, {}, 1, 0);
    current = 2;
    // holding() asks whether the window's file is still current, so it turns false on the switch
    // itself, although the old lines are not settled yet.
    EXPECT_FALSE(hold->holding());
    // The first line of the new file is what closes the old window. Its lines are reported as
    // superseded under file 1, and a window for file 2 opens.
    hold->offer(kUndecodableMidStream, {}, 2, 0);
    ASSERT_EQ(settlements.size(), 2u);
    EXPECT_EQ(settlements[1].file, 1);
    EXPECT_EQ(settlements[1].verdicts[0].fate.kind, Kind::superseded);
    EXPECT_TRUE(hold->holding());
    // The file changes while its window is read: dropped, not judged.
    readGate.emplace();
    timers.advance(2s);
    settleVerdicts();
    // The release and the switch before this settled without reading, so this is the first read.
    EXPECT_EQ(reads, 1);
    // The default answer would make this line undecodable, so the superseded fate below shows that
    // the file is checked again after the read and not just before it.
    current = 3;
    readGate->complete();
    settleVerdicts();
    ASSERT_EQ(settlements.size(), 3u);
    EXPECT_EQ(settlements[2].verdicts[0].fate.kind, Kind::superseded);
}

// The gate over a hold that the test turns on and off.
class UndecodableVideoGateTest : public ::testing::Test {
protected:
    UndecodableVideoGateTest()
        : gate(UndecodableVideoGate::Inputs{[this] { return current; },
                                            [this](qint64 file) { return file == current; },
                                            [this] { return judging; },
                                            [this] { return confirmed; }, timers.starter()}) {}

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    qint64 current = 1;
    bool judging = false;
    bool confirmed = false;
    // Declared last because its initialiser takes a starter from timers, and members are
    // initialised in the order of declaration.
    UndecodableVideoGate gate;
};

TEST_F(UndecodableVideoGateTest, AnswersAtOnceWhileNothingIsHeld) {
    EXPECT_EQ(runTask(gate.judge(1, {})), UndecodableJudgement::decodes);
    confirmed = true;
    EXPECT_EQ(runTask(gate.judge(1, {})), UndecodableJudgement::undecodable);
    // confirmed is still true here, so the file check comes before the verdict; a verdict on one
    // file is not given out for another.
    EXPECT_EQ(runTask(gate.judge(2, {})), UndecodableJudgement::fileGone);
    // The caller's own condition can end the request even for the current file. An empty one, as
    // in the calls above, is not consulted.
    EXPECT_EQ(runTask(gate.judge(1, [] { return false; })), UndecodableJudgement::fileGone);
    EXPECT_TRUE(timers.started.empty());
}

TEST_F(UndecodableVideoGateTest, WaitsForTheHoldAtMostTwelveSeconds) {
    judging = true;
    const SharedFuture<UndecodableJudgement> waiting = startTask(gate.judge(1, {}));
    gate.recheck(); // still judging: waits on
    settleVerdicts();
    EXPECT_FALSE(waiting.isFinished());
    // The limit lies 4 s beyond the hold's 8 s window, which leaves time for the facts to be read.
    timers.advance(11999ms);
    settleVerdicts();
    EXPECT_FALSE(waiting.isFinished());
    timers.advance(1ms);
    settleVerdicts();
    ASSERT_TRUE(waiting.isFinished());
    // The hold is still judging at this point. On a timeout the answer follows confirmed, which is
    // false, so the caller goes on as if the video decodes.
    EXPECT_EQ(runTask(waiting.wait()), UndecodableJudgement::decodes);

    // Started while judging is still true, so it really waits; recheck is what makes it look at
    // the changed flags.
    const SharedFuture<UndecodableJudgement> settled = startTask(gate.judge(1, {}));
    judging = false;
    confirmed = true;
    gate.recheck();
    settleVerdicts();
    ASSERT_TRUE(settled.isFinished());
    EXPECT_EQ(runTask(settled.wait()), UndecodableJudgement::undecodable);
    // The finished wait must also give up its timer, or it would stay pending for the rest of the
    // 12 s.
    EXPECT_EQ(timers.pending(), 0);

    judging = true;
    const SharedFuture<UndecodableJudgement> gone = startTask(gate.judge(1, {}));
    // judging stays true, so the change of file alone ends this wait.
    current = 2;
    gate.recheck();
    settleVerdicts();
    ASSERT_TRUE(gone.isFinished());
    EXPECT_EQ(runTask(gone.wait()), UndecodableJudgement::fileGone);
}

} // namespace
} // namespace kestro::test
