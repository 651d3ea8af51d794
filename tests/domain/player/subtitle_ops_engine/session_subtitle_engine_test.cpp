// The session's subtitle operations on the real libmpv: the decoder knowledge of the running
// engine build, the live subtitle effects while an ASS track plays, and the ASS header read.
#include <gtest/gtest.h>

#include "core/preferences/preferences_store.h"
#include "domain/engine/subtitle_decoder_knowledge.h"
#include "domain/player/player_service.h"
#include "domain/player/session_fixture.h"
#include "domain/subtitle/subtitle_effects.h"
#include "support/clip_maker.h"
#include "support/qml_window_fixture.h"
#include "support/video_plugin_registration.h"
#include "toolkit/texture_item.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "velune/player/native/player/native_player.h"
#include "velune/velune.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// A plain line from the start; a moving and a plain line from 3 s, beyond the demuxer's
// read-ahead when the effects change at the start.
ClipSpec laterSignsClip() {
    const auto cue = [](std::chrono::milliseconds start, const char* text) {
        return ClipCue{start, 5000ms, QString::fromUtf8(text)};
    };
    return {.duration = 5000ms,
            .subtitle = ClipSubtitle{.cues = {cue(0ms, "Plain spoken words"),
                                              cue(3000ms, "{\\move(200,10,10,200)}Later moving"),
                                              cue(3000ms, "Later plain words")},
                                     .format = ClipSubtitleFormat::Ass}};
}

class SessionSubtitleEngineTest : public TempDirTest {
protected:
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        TextureItem::registerQmlType();
        registerVideoPluginOnce();
    }

    void SetUp() override {
        TempDirTest::SetUp();
        logMark_ = SessionLog::instance().mark();
        ASSERT_TRUE(window.show());
        store = runTask(PreferencesStore::open(temp.path() + QStringLiteral("/prefs.json")));
        effects = std::make_unique<SubtitleEffectsSwitch>(
            SharedFuture<PreferencesStore*>::ready(store.get()));
        PlayerSessionSetup setup;
        setup.preferences = SharedFuture<PreferencesStore*>::ready(store.get());
        setup.effects = effects.get();
        session = std::make_unique<PlayerNotifier>(std::move(setup));
        auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
        runTask(native.initialized().wait());
        runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    }

    void TearDown() override {
        if (session) {
            auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
            const SharedFuture<void> gone = native.coreDestroyed();
            session->dispose();
            session.reset();
            runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
        }
    }

    // Opens the clip under a lease and selects its ASS track.
    PlayerOpenOutcome openWithSubtitles(const QString& name) {
        const QString path = ClipMaker(temp.path()).make(laterSignsClip(), name);
        const PlayerOpenOutcome outcome =
            runTask(session->open(path, session->acquire(), QStringLiteral("Clip"),
                                  PlaybackTlsPolicy::notApplicable),
                    20s);
        runTask(session->channel()->set(QStringLiteral("sid"), QStringLiteral("1")));
        return outcome;
    }

    QStringList logLines(const QString& needle) const {
        return SessionLog::instance().since(logMark_, needle);
    }

    QmlWindowFixture window;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SubtitleEffectsSwitch> effects;
    std::unique_ptr<PlayerNotifier> session;
    qint64 logMark_ = 0;
};

TEST_F(SessionSubtitleEngineTest, TheEngineBuildKeysTheKnowledgeAndTheHeaderReadAnswersNone) {
    runTask(session->decoderKnowledgeLoaded().wait(), 20s);
    ASSERT_NE(session->channel(), nullptr);
    const QString ffmpeg =
        runTask(session->channel()->readOrEmpty(QStringLiteral("ffmpeg-version")));
    const QString key = SubtitleDecoderKnowledge::libKeyFor(
        session->mpvVersion(), ffmpeg, session->decoderCapability().count);
    EXPECT_NE(key, SubtitleDecoderKnowledge::kUnknownKey);
    EXPECT_EQ(session->decoderKnowledge()->libKey(), key);
    EXPECT_EQ(logLines(QStringLiteral("capability path=textureDefault lib=") + key +
                       QStringLiteral(" undecodable="))
                  .size(),
              1);

    ASSERT_EQ(openWithSubtitles(QStringLiteral("a.mkv")), PlayerOpenOutcome::opened);
    // libmpv 0.35.1 has no "sub-ass-extradata": no header, embedded or not.
    EXPECT_EQ(runTask(session->readSubtitleAssHeader(QStringLiteral("1"))), std::nullopt);
}

TEST_F(SessionSubtitleEngineTest, EffectsToggledMidPlayDropTheEffectEventsDecodedAfterwards) {
    ASSERT_EQ(openWithSubtitles(QStringLiteral("b.mkv")), PlayerOpenOutcome::opened);
    ASSERT_TRUE(processEventsUntil(
        [&] { return session->state().subtitleText.join(u'\n').contains("Plain spoken"); }, 10s));

    runTask(effects->setUserChoice(UserChoice::on));
    ASSERT_TRUE(processEventsUntil(
        [&] { return !logLines(QStringLiteral("playing file: effects simplified")).isEmpty(); },
        5s));
    EXPECT_TRUE(session->state().subtitleEffectsSimplified);
    ASSERT_TRUE(processEventsUntil(
        [&] { return session->state().subtitleText.join(u'\n').contains("Later plain"); }, 10s));
    EXPECT_FALSE(session->state().subtitleText.join(u'\n').contains("Later moving"))
        << session->state().subtitleText.join(u'|').toStdString();

    runTask(effects->setUserChoice(UserChoice::off));
    ASSERT_TRUE(processEventsUntil(
        [&] { return !logLines(QStringLiteral("playing file: engine default back")).isEmpty(); },
        5s));
    EXPECT_FALSE(session->state().subtitleEffectsSimplified);
    EXPECT_NE(runTask(session->channel()->readOrEmpty(QStringLiteral("sub-ass-override"))),
              QStringLiteral("strip"));
}

} // namespace
} // namespace kestro::test
