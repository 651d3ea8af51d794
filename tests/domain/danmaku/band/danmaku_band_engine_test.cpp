// The ASS header read of the comment band against the real libmpv playing an ffmpeg MKV with
// an ASS track: this libmpv has no "sub-ass-extradata", so all four reads answer none and the
// band keeps the default layout.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <memory>
#include <vector>

#include "domain/danmaku/danmaku_band_providers.h"
#include "domain/danmaku/danmaku_subtitle_band.h"
#include "domain/player/player_notifier.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"
#include "support/video_plugin_registration.h"
#include "toolkit/state/provider_container.h"
#include "toolkit/texture_item.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Runs tests against a real engine core behind a shown window. Members are destroyed in reverse
// order, so the session goes before the window it plays beside.
class DanmakuBandEngineTest : public TempDirTest {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        TextureItem::registerQmlType();
        registerVideoPluginOnce();
    }

    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(window.show());
        session = std::make_unique<PlayerNotifier>(PlayerSessionSetup{});
        auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
        // The core starts asynchronously; the property below is set after its start has been
        // awaited.
        runTask(native.initialized().wait());
        // mpv's null audio output plays the clip without a sound device, so the test also runs on
        // machines that have none.
        runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    }

    void TearDown() override {
        // gtest calls TearDown even after a fatal assertion in SetUp, so the session is null here
        // when the window did not show.
        if (session) {
            auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
            // Taken before the session goes: native refers into the session's player and dangles
            // after reset(), while this future is a value of its own.
            const SharedFuture<void> gone = native.coreDestroyed();
            session->dispose();
            session.reset();
            // The core is destroyed after a delay, so the limit is that delay plus 10 s of slack.
            runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
        }
    }

    QmlWindowFixture window;
    std::unique_ptr<PlayerNotifier> session;
};

TEST_F(DanmakuBandEngineTest, FourHeaderReadsAnswerNoneAndTheDefaultLayoutHolds) {
    const ClipPlan styled{.duration = 5000ms,
                        .subtitle = ClipSubtitle{.cues = {ClipCue{0ms, 5000ms,
                                                                  QStringLiteral("Styled words")}},
                                                 .format = ClipSubtitleFormat::Ass}};
    const QString path = ClipMaker(temp.path()).make(styled, QStringLiteral("styled.mkv"));
    ASSERT_EQ(runTask(session->open(path, session->acquire(), QStringLiteral("Clip"),
                                    PlaybackTlsPolicy::notApplicable),
                      20s),
              PlayerOpenOutcome::opened);
    // mpv numbers subtitle tracks from 1, so this selects the clip's one ASS track. The track
    // built by hand below carries the same id.
    runTask(session->channel()->set(QStringLiteral("sid"), QStringLiteral("1")));

    // The reads go to the engine; the waits between them are recorded and pass at once.
    auto reads = std::make_shared<int>(0);
    auto waits = std::make_shared<std::vector<std::chrono::milliseconds>>();
    // A raw pointer is enough: the container holding the reader is local to this body and is gone
    // before TearDown disposes the session.
    PlayerNotifier* player = session.get();
    ProviderContainer container;
    container.provide(
        assScriptHeaderReaderProvider,
        std::make_shared<AssScriptHeaderReader>(AssScriptHeaderReader{
            [player, reads](QString trackId) {
                ++*reads;
                return player->readSubtitleAssHeader(std::move(trackId));
            },
            [waits](std::chrono::milliseconds wait, std::function<void()> fire) {
                waits->push_back(wait);
                // Queued, so that fire runs from the event loop after this starter has returned,
                // not inside it.
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fire),
                                          Qt::QueuedConnection);
                return std::shared_ptr<void>();
            }}));

    SubtitleTrackInfo track;
    track.id = QStringLiteral("1");
    track.codec = QStringLiteral("ass");
    SubtitleState state;
    state.selectedTrack = track;
    state.mpvOwnsAllSubtitles = true;
    state.mpvAppliesSubtitleStyle = true;
    const std::optional<AssScriptKey> key = assScriptKeyFor(state, path);
    ASSERT_TRUE(key.has_value());
    // Held until the end of the wait, because letting go of the script stops its reads.
    const std::shared_ptr<SelectedAssScript> script =
        container.watch(selectedAssScriptProvider, *key);
    ASSERT_TRUE(processEventsUntil([&] { return !script->state().isLoading(); }, 30s));
    // Four reads have three waits between them: read, 300 ms, read, 1 s, read, 3 s, read.
    EXPECT_EQ(*reads, 4);
    EXPECT_EQ(*waits, (std::vector<std::chrono::milliseconds>{300ms, 1000ms, 3000ms}));
    // Giving up is a value holding no layout, not an error, hence the optional inside the state's
    // value.
    ASSERT_TRUE(script->state().hasValue());
    const std::optional<AssScriptLayout> layout = *script->state().valueOrNull();
    EXPECT_FALSE(layout.has_value());

    const DanmakuSubtitleBand band =
        DanmakuSubtitleBand::of(false, layout, std::nullopt, SubtitleStyle{}, state, 1.0);
    EXPECT_EQ(band.source, SubtitleBandSource::mpvAss);
    // The default layout's share, 65 / 288 or about 0.226, comes to 243.75 of the 1080 pixels.
    EXPECT_DOUBLE_EQ(band.fractionOf(1080), 65.0 / 288);
}

} // namespace
} // namespace kestro::test
