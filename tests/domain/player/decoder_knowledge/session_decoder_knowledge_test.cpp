// The session's decoder knowledge over a real preferences file: the start-up step that opens it
// for the engine build, and the check after selecting a bitmap subtitle that keeps it in line,
// on scripted engine reads and timers.
#include <map>

#include "core/preferences/preferences_store.h"
#include "domain/engine/subtitle_decoder_knowledge.h"
#include "domain/player/session_fixture.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

const QString kPgs = QStringLiteral("hdmv_pgs_subtitle");

// Only the subtitle track, id 3, varies; the video track is selected in both texts. Together with
// "sid" this text makes up the selection state the checks read.
QString trackList(bool selected) {
    return QStringLiteral(R"([{"id": 1, "type": "video", "codec": "h264", "selected": true},
        {"id": 3, "type": "sub", "codec": "hdmv_pgs_subtitle", "selected": %1}])")
        .arg(selected ? QStringLiteral("true") : QStringLiteral("false"));
}

// Scripts the engine through two maps: a test edits `values` to change what the next read returns
// and looks in `readsOf` to see how often a property was asked for. Nothing starts in SetUp, so a
// test can still replace `answer` before it calls startCounting().
class SessionDecoderKnowledgeTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        store = runTask(PreferencesStore::open(temp.path() + QStringLiteral("/prefs.json")));
        // The future carries a plain pointer and `store` keeps the ownership, so the store has to
        // stay alive while a session may use it. restart() leaves it open for that reason.
        preferences = SharedFuture<PreferencesStore*>::ready(store.get());
        // These defaults describe a refused selection: "sid" is "no" and track 3 is unselected. A
        // check on track 3 therefore ends in missingDecoder unless the test changes them.
        values = {{QStringLiteral("mpv-version"), QStringLiteral("mpv 0.35.1")},
                  {QStringLiteral("ffmpeg-version"), QStringLiteral("5.1.4")},
                  {QStringLiteral("decoder-list"),
                   QStringLiteral(R"([{"codec": "h264"}, {"codec": "aac"}])")},
                  {QStringLiteral("sid"), QStringLiteral("no")},
                  {QStringLiteral("track-list"), trackList(false)}};
        // Looks the values up at call time, so edits made in mid-test take effect on the next
        // read. A name not in the map gets a null text within an answered read, which differs from
        // the empty optional of a read that got no answer at all.
        answer = [this](const QStringList& names) {
            MpvPropertyTexts texts;
            for (const QString& name : names) {
                ++readsOf[name];
                const auto found = values.find(name);
                texts.insert(name, found == values.end() ? QString() : found->second);
            }
            return std::optional<MpvPropertyTexts>(texts);
        };
    }

    // A session started anew over the same preferences file.
    void restart() {
        // The old session is disposed and its remaining work settled before the counter goes back
        // to zero, so the count afterwards belongs to the new session alone. `values` and
        // `readsOf` carry over.
        session->dispose();
        session.reset();
        settle();
        capabilityChanges = 0;
        startCounting();
    }
    void startCounting() {
        start();
        // The knowledge is loaded asynchronously; without this wait a test could look at it before
        // the stored codecs are in.
        runTask(session->decoderKnowledgeLoaded().wait());
        settle();
    }

    // Does not advance the scripted timers, so it suits checks that conclude on their first probe.
    // A selection that needs the second probe is started with startTask() and the timers are moved
    // by hand.
    SubtitleDecodeCheck verify(const QString& id, const std::optional<QString>& codec) {
        const SharedFuture<SubtitleDecodeCheck> checking =
            startTask(session->verifyAfterSelect(id, codec));
        settle();
        return runTask(checking.wait());
    }

    // Declared before `store` and so destroyed after it: the directory outlives the store opened
    // inside it.
    TempDir temp;
    std::unique_ptr<PreferencesStore> store;
    std::map<QString, QString> values;
    std::map<QString, int> readsOf;
};

TEST_F(SessionDecoderKnowledgeTest, TheKnowledgeOfAnEngineBuildOutlivesTheSession) {
    startCounting();
    // The key begins with the scripted "mpv-version" and "ffmpeg-version", so changing either one
    // leads to a different set of knowledge.
    const QString key = QStringLiteral("mpv 0.35.1|5.1.4|d2");
    EXPECT_EQ(session->decoderKnowledge()->libKey(), key);
    const QStringList capability = logLines(QStringLiteral("capability path="));
    ASSERT_EQ(capability.size(), 1);
    EXPECT_TRUE(capability[0].endsWith(QStringLiteral("capability path=textureDefault lib=") + key +
                                       QStringLiteral(" undecodable=none")))
        << capability[0].toStdString();
    EXPECT_EQ(capabilityChanges, 0) << "nothing undecodable: no capability change";

    EXPECT_EQ(verify(QStringLiteral("3"), kPgs), SubtitleDecodeCheck::missingDecoder);
    EXPECT_TRUE(session->decoderKnowledge()->isUndecodable(kPgs));
    EXPECT_TRUE(session->imageSubtitleBlockFor(kPgs).has_value());
    // The mark holds for the one codec that was refused, not for bitmap subtitles as a whole.
    EXPECT_FALSE(session->imageSubtitleBlockFor(QStringLiteral("dvd_subtitle")).has_value());
    EXPECT_FALSE(session->canRenderNatively(kPgs, true));
    EXPECT_EQ(capabilityChanges, 1);

    restart();
    EXPECT_EQ(logLines(QStringLiteral(" undecodable=hdmv_pgs_subtitle")).size(), 1);
    EXPECT_EQ(capabilityChanges, 1) << "a known undecodable codec at start-up is a capability change";
    EXPECT_TRUE(session->imageSubtitleBlockFor(kPgs).has_value());

    // Another engine build starts empty.
    values[QStringLiteral("ffmpeg-version")] = QStringLiteral("6.0");
    // Only the ffmpeg version differs from the previous start, which is enough for the stored mark
    // not to apply.
    restart();
    EXPECT_FALSE(session->decoderKnowledge()->isUndecodable(kPgs));
    EXPECT_TRUE(session->canRenderNatively(kPgs, true));
    EXPECT_EQ(capabilityChanges, 0);
}

TEST_F(SessionDecoderKnowledgeTest, AnUnansweredVersionReadKeepsTheKnowledgeForTheSessionOnly) {
    // Has to be in place before the start, since the versions are read during start-up. With no
    // answer there is no build to file the knowledge under, hence "unknown" and a knowledge that
    // is not persistent.
    answer = [](const QStringList&) { return std::optional<MpvPropertyTexts>(); };
    startCounting();
    EXPECT_EQ(logLines(QStringLiteral("libmpv version unreadable (no answer)")).size(), 1);
    EXPECT_EQ(logLines(QStringLiteral("capability path=textureDefault lib=unknown undecodable=none"))
                  .size(),
              1);
    EXPECT_FALSE(session->decoderKnowledge()->isPersistent());
}

TEST_F(SessionDecoderKnowledgeTest, ARejectedTrackIsMarkedOnceAndADecodedOneUnmarked) {
    startCounting();
    // mpv refused the track: "sid" reads "no" and the track is not selected.
    EXPECT_EQ(verify(QStringLiteral("3"), kPgs), SubtitleDecodeCheck::missingDecoder);
    EXPECT_EQ(verify(QStringLiteral("3"), kPgs), SubtitleDecodeCheck::missingDecoder);
    EXPECT_EQ(logLines(QStringLiteral("decoder missing codec=hdmv_pgs_subtitle lib=mpv 0.35.1|"))
                  .size(),
              1)
        << "the second refusal on the same build logs nothing";
    // Two refusals, one change: marking a codec that is already marked is not reported again.
    EXPECT_EQ(capabilityChanges, 1);

    // Both values have to move together. "sid" alone naming the track would be the unsettled
    // state, which takes a second probe.
    values[QStringLiteral("sid")] = QStringLiteral("3");
    values[QStringLiteral("track-list")] = trackList(true);
    EXPECT_EQ(verify(QStringLiteral("3"), kPgs), SubtitleDecodeCheck::decodes);
    EXPECT_FALSE(session->decoderKnowledge()->isUndecodable(kPgs));
    EXPECT_EQ(logLines(QStringLiteral("decoder present again codec=hdmv_pgs_subtitle")).size(), 1);
    EXPECT_EQ(capabilityChanges, 2);
    EXPECT_EQ(verify(QStringLiteral("3"), kPgs), SubtitleDecodeCheck::decodes);
    EXPECT_EQ(capabilityChanges, 2) << "decoding a codec not held changes nothing";
}

TEST_F(SessionDecoderKnowledgeTest, AnUnsettledSelectionIsProbedAgainAfter300Ms) {
    startCounting();
    // "sid" already names the track, the track list does not show it selected yet.
    values[QStringLiteral("sid")] = QStringLiteral("3");
    // Drops the reads made during start-up, so the counts below are those of the check alone.
    readsOf.clear();
    const SharedFuture<SubtitleDecodeCheck> checking =
        startTask(session->verifyAfterSelect(QStringLiteral("3"), kPgs));
    settle();
    EXPECT_FALSE(checking.isFinished());
    EXPECT_EQ(readsOf[QStringLiteral("sid")], 1);
    // 299 ms and then 1 ms pin the delay from both sides: the check is still pending just before
    // 300 ms and finishes at it.
    timers.advance(299ms);
    settle();
    EXPECT_FALSE(checking.isFinished());
    // Changed while the check is waiting, so the result can only be `decodes` if the second probe
    // reads the track list afresh.
    values[QStringLiteral("track-list")] = trackList(true);
    timers.advance(1ms);
    settle();
    EXPECT_EQ(runTask(checking.wait()), SubtitleDecodeCheck::decodes);
    EXPECT_EQ(readsOf[QStringLiteral("sid")], 2);

    // Still unsettled on the second probe: inconclusive, the knowledge untouched.
    values[QStringLiteral("track-list")] = trackList(false);
    const SharedFuture<SubtitleDecodeCheck> again =
        startTask(session->verifyAfterSelect(QStringLiteral("3"), kPgs));
    settle();
    timers.advance(300ms);
    settle();
    // The track is unselected here as in a refusal, but "sid" still names it, so the codec is not
    // marked as missing.
    EXPECT_EQ(runTask(again.wait()), SubtitleDecodeCheck::inconclusive);
    EXPECT_TRUE(session->decoderKnowledge()->undecodable().isEmpty());
}

TEST_F(SessionDecoderKnowledgeTest, WhatIsNoBitmapSelectionIsInconclusiveWithoutAnyRead) {
    startCounting();
    readsOf.clear();
    for (const std::optional<QString>& codec :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("subrip")),
          std::optional<QString>(QStringLiteral("ass"))}) {
        EXPECT_EQ(verify(QStringLiteral("3"), codec), SubtitleDecodeCheck::inconclusive)
            << codec.value_or(QStringLiteral("none")).toStdString();
    }
    // Stands before the last check because that one passes a bitmap codec, for which the engine is
    // consulted.
    EXPECT_TRUE(readsOf.empty());
    // A track the list does not hold is no evidence either way.
    EXPECT_EQ(verify(QStringLiteral("9"), kPgs), SubtitleDecodeCheck::inconclusive);
    // "sid" is still "no", the same state that marks the codec for track 3; the id being absent
    // from the list is what makes the difference.
    EXPECT_TRUE(session->decoderKnowledge()->undecodable().isEmpty());
}

} // namespace
} // namespace kestro::test
