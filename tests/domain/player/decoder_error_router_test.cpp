#include <gtest/gtest.h>

#include <QCoreApplication>

#include "domain/player/decoder_error_router.h"
#include "support/scripted_timers.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

const QString kAttempt = QStringLiteral("Could not open codec.");
const QString kHevcInit = QStringLiteral("Failed to initialize a decoder for codec 'hevc'");
const QString kMidStream = QStringLiteral("No decoding method left for this stream.");

void settle() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

TEST(DecoderLineClassesTest, ClassifiesTrimmedLines) {
    const struct {
        const char* line;
        bool attempt;
        bool verdict;
        std::optional<QString> codec;
    } cases[] = {
        {" Could not open codec. ", true, false, std::nullopt},
        {"Could not set codec parameters.", true, false, std::nullopt},
        {"Missing device context.", true, false, std::nullopt},
        {"Failed to allocate hw frames.", true, false, std::nullopt},
        {"Could not copy back hardware decoded frame.", true, false, std::nullopt},
        {"could not open codec.", false, false, std::nullopt},
        {"Failed to initialize a decoder for codec 'HEVC '", false, true, QStringLiteral("hevc")},
        {"Failed to initialize a decoder for codec", false, true, std::nullopt},
        {"Failed to initialize a decoder for codec ''", false, true, QString()},
        {"No decoding method left for this stream.", false, true, std::nullopt},
        {"Failed to open https://a/b.", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(isDecoderAttemptFailureLine(line), c.attempt) << c.line;
        EXPECT_EQ(isDecoderVerdictLine(line), c.verdict) << c.line;
        EXPECT_EQ(decoderVerdictCodec(line), c.codec) << c.line;
    }
}

TEST(TracksKnownWithoutSoundTest, NeedsARealVideoAndNoRealAudio) {
    struct Track {
        QString id;
    };
    using Tracks = std::vector<Track>;
    const Tracks none;
    const Tracks placeholders{{QStringLiteral("auto")}, {QStringLiteral("no")}};
    const Tracks one{{QStringLiteral("1")}};
    EXPECT_TRUE(tracksKnownWithoutSound(one, placeholders));
    EXPECT_TRUE(tracksKnownWithoutSound(one, none));
    EXPECT_FALSE(tracksKnownWithoutSound(one, one));
    EXPECT_FALSE(tracksKnownWithoutSound(placeholders, none));
}

// The router over scripted timers, recording what it publishes, settles and logs.
class DecoderErrorRouterTest : public ::testing::Test {
protected:
    struct Outcome {
        DecoderFallbackOutcome outcome;
        QStringList lines;
        int dropped;
        QString reason;
    };

    DecoderErrorRouterTest() {
        DecoderErrorRouter::Inputs inputs;
        inputs.publish = [this](const QString& line) { published << line; };
        inputs.fileHasNoSound = [this] { return noSound; };
        inputs.errorSerial = [this] { return errorSerial; };
        inputs.onVerdicts = [this](VideoVerdictSettlement s) { settlements.push_back(s); };
        inputs.videoCodecs = [this] { return codecs; };
        inputs.framesSeen = [this] { return framesSeen; };
        inputs.engineReadable = [this] { return readable; };
        inputs.isCurrent = [this](qint64 file) { return file == current; };
        inputs.fallbackOutcome = [this](DecoderFallbackOutcome o, const QStringList& lines,
                                        int dropped, const QString& reason) {
            outcomes.push_back({o, lines, dropped, reason});
        };
        inputs.holdingChanged = [this] { ++holdingChanges; };
        inputs.readFacts = [this](QStringList) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
            ++reads;
            // A copy: co_return would move the member away.
            std::optional<MpvPropertyTexts> copy = facts;
            co_return copy;
        };
        inputs.standing = [] { return std::optional<VideoUndecodable>(); };
        inputs.videoTrackId = [] { return std::optional<qint64>(); };
        inputs.timers = timers.starter();
        router = std::make_unique<DecoderErrorRouter>(std::move(inputs));
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    QStringList published;
    std::vector<VideoVerdictSettlement> settlements;
    std::vector<Outcome> outcomes;
    bool noSound = false;
    bool framesSeen = false;
    bool readable = true;
    qint64 errorSerial = 0;
    qint64 current = 1;
    int holdingChanges = 0;
    int reads = 0;
    QSet<QString> codecs{QStringLiteral("hevc")};
    std::optional<MpvPropertyTexts> facts = MpvPropertyTexts{
        {QStringLiteral("track-list"),
         QStringLiteral(R"([{"type":"video","id":1,"codec":"hevc","selected":true},)"
                        R"({"type":"audio","id":1,"selected":true}])")},
        {QStringLiteral("vid"), QStringLiteral("no")},
        {QStringLiteral("current-tracks/audio/id"), QStringLiteral("1")}};
    std::unique_ptr<DecoderErrorRouter> router;
};

TEST_F(DecoderErrorRouterTest, AQuietFallbackRecoversAtFiveSecondsWithoutAnError) {
    router->offer(kAttempt, 1);
    timers.advance(300ms);
    router->offer(QStringLiteral("Failed to allocate hw frames."), 1);
    timers.advance(4699ms);
    EXPECT_TRUE(outcomes.empty());
    timers.advance(1ms);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].outcome, DecoderFallbackOutcome::recovered);
    EXPECT_EQ(decoderFallbackLogText(outcomes[0].outcome, outcomes[0].lines, outcomes[0].dropped,
                                     outcomes[0].reason),
              QStringLiteral("mpv's fallback took over (no verdict from mpv within 5000 ms): not "
                             "a playback error: \"Could not open codec.\" \"Failed to allocate hw "
                             "frames.\""));
    EXPECT_TRUE(published.isEmpty());
}

TEST_F(DecoderErrorRouterTest, AttemptsEveryHalfSecondLoopAfterThreeWindowsThenAreSwallowed) {
    int lines = 0;
    for (auto at = 0ms; at < 15s; at += 500ms, ++lines) {
        router->offer(kAttempt, 1);
        timers.advance(500ms);
        if (at < 14500ms) {
            ASSERT_TRUE(outcomes.empty()) << at.count();
        }
    }
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].outcome, DecoderFallbackOutcome::looping);
    EXPECT_EQ(outcomes[0].reason,
              QStringLiteral("attempt lines for 3 windows without a 1000 ms pause, no verdict"));
    EXPECT_EQ(outcomes[0].lines.size(), 8);
    EXPECT_EQ(outcomes[0].dropped, lines - 8);
    EXPECT_EQ(published, QStringList(8, kAttempt));
    EXPECT_TRUE(decoderFallbackLogText(outcomes[0].outcome, outcomes[0].lines,
                                       outcomes[0].dropped, outcomes[0].reason)
                    .endsWith(QStringLiteral("(+%1 more)").arg(lines - 8)));
    // Later lines of the looping file are swallowed; another file's open a window again.
    for (int i = 0; i < 5; ++i)
        router->offer(kAttempt, 1);
    EXPECT_EQ(published.size(), 8);
    current = 2;
    router->offer(kAttempt, 2);
    timers.advance(5s);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].outcome, DecoderFallbackOutcome::recovered);
}

TEST_F(DecoderErrorRouterTest, TheThirtyThirdLineLoopsAtOnce) {
    for (int i = 0; i < 32; ++i)
        router->offer(kAttempt, 1);
    EXPECT_TRUE(outcomes.empty());
    router->offer(kAttempt, 1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].outcome, DecoderFallbackOutcome::looping);
    EXPECT_EQ(outcomes[0].reason,
              QStringLiteral("33 attempt lines within one window, no verdict"));
    EXPECT_EQ(outcomes[0].dropped, 25);
    EXPECT_EQ(published.size(), 8);
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(DecoderErrorRouterTest, AttemptsThenAVerdictTravelAsOneGroup) {
    router->offer(kAttempt, 1);
    router->offer(QStringLiteral("Missing device context."), 1);
    router->offer(kHevcInit, 1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].outcome, DecoderFallbackOutcome::failed);
    EXPECT_EQ(outcomes[0].reason, QStringLiteral("mpv: ") + kHevcInit);
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(router->holding());
    EXPECT_EQ(holdingChanges, 1);
    timers.advance(2s);
    settle();
    ASSERT_EQ(settlements.size(), 1u);
    ASSERT_EQ(settlements[0].verdicts.size(), 1u);
    const SettledVerdict& group = settlements[0].verdicts[0];
    EXPECT_EQ(group.lines,
              (QStringList{kAttempt, QStringLiteral("Missing device context."), kHevcInit}));
    EXPECT_EQ(group.fate.kind, VideoVerdictFate::Kind::undecodable);
    EXPECT_EQ(settlements[0].undecodable,
              (VideoUndecodable{QStringLiteral("hevc"), std::nullopt, false}));
    EXPECT_FALSE(router->holding());
    EXPECT_EQ(holdingChanges, 2);
    EXPECT_TRUE(router->hasVerdictFor(1));
    EXPECT_FALSE(router->hasVerdictFor(2));
}

TEST_F(DecoderErrorRouterTest, RoutesByTheFilesSoundFramesAndReadability) {
    const struct {
        const char* name;
        bool noSound;
        bool framesSeen;
        bool readable;
        QString line;
        bool settledAtOnce; // as nothing plays, without the hold
        bool published;
    } cases[] = {
        {"no sound, no frames", true, false, true, kHevcInit, true, false},
        {"no sound, a codec nobody knows", true, false, true,
         QStringLiteral("Failed to initialize a decoder for codec 'zzz'"), false, true},
        {"no sound, unreadable", true, false, false, kHevcInit, true, true},
        {"sound, unreadable", false, false, false, kHevcInit, false, true},
        {"sound, readable", false, false, true, kHevcInit, false, false},
        {"not a decoder line", false, false, true, QStringLiteral("Failed to open x."), false,
         true},
    };
    for (const auto& c : cases) {
        published.clear();
        settlements.clear();
        noSound = c.noSound;
        framesSeen = c.framesSeen;
        readable = c.readable;
        ++current;
        router->offer(c.line, current);
        if (c.published) {
            EXPECT_EQ(published, QStringList{c.line}) << c.name;
        } else {
            EXPECT_TRUE(published.isEmpty()) << c.name;
        }
        if (c.settledAtOnce && c.readable) {
            ASSERT_EQ(settlements.size(), 1u) << c.name;
            EXPECT_EQ(settlements[0].verdicts[0].fate.toString(),
                      QStringLiteral("nothing plays: VideoUndecodable(hevc) (the file has no sound)"))
                << c.name;
        }
        EXPECT_EQ(router->holding(), !c.published && !c.settledAtOnce) << c.name;
    }
}

TEST_F(DecoderErrorRouterTest, ThePictureVerdictIsTheNewestLineThatNamesOne) {
    router->offer(kHevcInit, 1);
    router->offer(QStringLiteral("Failed to initialize a decoder for codec 'zzz'"), 1);
    EXPECT_EQ(router->pictureVerdictOf(1, std::nullopt),
              (VideoUndecodable{QStringLiteral("hevc"), std::nullopt, false}));
    EXPECT_EQ(router->pictureVerdictOf(2, std::nullopt), std::nullopt);
    router->offer(kMidStream, 1);
    EXPECT_EQ(router->pictureVerdictOf(1, std::nullopt),
              (VideoUndecodable{QStringLiteral("hevc"), std::nullopt, true}));
}

TEST_F(DecoderErrorRouterTest, DisposeClosesTheWindowsSilently) {
    router->offer(kAttempt, 1);
    router->dispose();
    timers.advance(20s);
    settle();
    EXPECT_TRUE(outcomes.empty());
    router->offer(kAttempt, 1);
    EXPECT_EQ(published, QStringList{kAttempt});
}

} // namespace
} // namespace kestro::test
