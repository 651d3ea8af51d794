// The session's engine writes on a real player: what the stream tuning of a remote https open
// and the simplified subtitle effects leave in the engine, read back from it.
#include <gtest/gtest.h>

#include <QMap>
#include <optional>

#include "domain/engine/mpv_channel.h"
#include "domain/engine/stream_tuning.h"
#include "domain/player/engine_writes.h"
#include "domain/subtitle/subtitle_effects.h"
#include "mpv/mpv.h"
#include "player/native/core/initializer.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "toolkit/async/async_mutex.h"

namespace kestro {
namespace {

using test::runTask;

class EngineWritesEngineTest : public ::testing::Test {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        player_ = new velune::Player(velune::PlayerConfiguration{});
        runTask(player_->platform().initialized().wait());
        channel_ = runTask(MpvChannel::of(*player_).wait());
    }
    // The core is gone before the next suite starts: a lingering one would take FFmpeg's log
    // lines from the cores that come after it.
    static void TearDownTestSuite() {
        runTask(player_->dispose());
        const SharedFuture<void> destroyed =
            dynamic_cast<velune::NativePlayer&>(player_->platform()).coreDestroyed();
        runTask(destroyed.wait(),
                velune::NativePlayer::coreDestroyDelay() + std::chrono::seconds(10));
        delete player_;
    }

    QString read(const QString& name) { return runTask(channel_->readOrEmpty(name)); }

    // A key-value option as libmpv holds it.
    QMap<QString, QString> readMap(const char* name) {
        const velune::MPV& mpv = velune::Initializer::instance().mpv();
        auto* handle = reinterpret_cast<mpv_handle*>(quintptr(runTask(player_->handle())));
        mpv_node node{};
        QMap<QString, QString> map;
        if (mpv.mpv_get_property(handle, name, MPV_FORMAT_NODE, &node) < 0)
            return map;
        if (node.format == MPV_FORMAT_NODE_MAP) {
            for (int i = 0; i < node.u.list->num; ++i) {
                const mpv_node& value = node.u.list->values[i];
                map.insert(QString::fromUtf8(node.u.list->keys[i]),
                           value.format == MPV_FORMAT_STRING ? QString::fromUtf8(value.u.string)
                                                             : QStringLiteral("?"));
            }
        }
        mpv.mpv_free_node_contents(&node);
        return map;
    }

    static inline velune::Player* player_ = nullptr;
    static inline MpvChannel* channel_ = nullptr;
    bool simplify_ = false;
    std::vector<bool> published_;
    AsyncMutex subAssChain_;
    EngineWrites writes_{{[] { return MpvChannel::of(*player_); }, [] { return true; },
                          [] { return MpvVideoOutputPath::textureDefault; },
                          [this](const EngineOverrides&) { return simplify_; },
                          [this](bool simplified) { published_.push_back(simplified); }},
                         subAssChain_};
};

TEST_F(EngineWritesEngineTest, RemoteHttpsTuningIsHeldAsTheEngineReadsIt) {
    const QString ca = QStringLiteral("/var/cache/k/ca,1.pem");
    const PlaybackTlsDecision verified{PlaybackTlsPolicy::verify, PlaybackTlsMode::verified, ca};
    ASSERT_TRUE(runTask(writes_.applyStreamTuning(QStringLiteral("https://media.example.com/a.mkv"),
                                                  true, verified)));

    // The whitelist stays one value, the CA path keeps its comma, and "file" is not in it.
    const QMap<QString, QString> demuxer = readMap("demuxer-lavf-o");
    EXPECT_EQ(demuxer.value("protocol_whitelist"), "udp,rtp,tcp,tls,data,http,https,crypto");
    EXPECT_EQ(demuxer.value("ca_file"), ca);
    EXPECT_EQ(demuxer.value("tls_verify"), "1");
    EXPECT_EQ(demuxer.value("reconnect_on_http_error"), "5xx");
    EXPECT_EQ(demuxer.value("seg_max_retry"), "5");
    const QMap<QString, QString> stream = readMap("stream-lavf-o");
    EXPECT_EQ(stream.value("reconnect_delay_max"), "5");
    EXPECT_EQ(stream.value("ca_file"), ca);
    // As text libmpv drops the brackets, so the text is no longer the option it was given.
    const QString text = read("demuxer-lavf-o");
    EXPECT_TRUE(text.contains("protocol_whitelist=udp,rtp,")) << text.toStdString();
    EXPECT_FALSE(text.contains('[')) << text.toStdString();

    EXPECT_EQ(read("demuxer-max-bytes"), "33554432");
    EXPECT_EQ(read("demuxer-max-back-bytes"), "33554432");
    EXPECT_EQ(read("stream-buffer-size"), "131072");
    EXPECT_EQ(read("cache"), "auto");
    EXPECT_EQ(read("network-timeout"), "10.000000");
}

TEST_F(EngineWritesEngineTest, SimplifiedEffectsGoOnAndComeBackToTheEnginesDefault) {
    const QString assDefault = read("option-info/sub-ass-override/default-value");
    ASSERT_FALSE(assDefault.isEmpty());

    simplify_ = true;
    runTask(writes_.applyEngineOverrides());
    EXPECT_EQ(read("sub-ass-override"), "strip");
    EXPECT_EQ(read("sub-filter-regex-enable"), "yes");
    EXPECT_EQ(read("sub-filter-regex-plain"), "no");
    EXPECT_TRUE(writes_.effectsSimplified());
    EXPECT_TRUE(writes_.assFilterMayBeOn());

    simplify_ = false;
    runTask(writes_.applyEngineOverrides());
    EXPECT_EQ(read("sub-ass-override"), assDefault);
    EXPECT_EQ(read("sub-filter-regex-enable"), "no");
    EXPECT_FALSE(writes_.effectsSimplified());
    EXPECT_FALSE(writes_.assFilterMayBeOn());
    EXPECT_FALSE(writes_.assOverrideUncertain());
    EXPECT_EQ(published_, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace kestro
