// One native plane instance, on a test device service, a recording engine channel and a property
// reader over a scripted engine: bootstrap, attach orders, video-params reports, rectangles,
// lifecycle and dispose.
#include <gtest/gtest.h>

#include <QMutex>
#include <QWaitCondition>
#include <deque>
#include <algorithm>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "domain/engine/mpv_channel.h"
#include "domain/player/video_chain_loss.h"
#include "domain/player/video_plane.h"
#include "domain/player/video_plane_switch.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "core/preferences/preferences_store.h"
#include "support/app_log_tail.h"
#include "support/temp_dir.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/test_device_service.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::runTask;
using Writes = MpvPropertyWrites;

// An engine channel backend that records every write and command, with how many writes were
// waiting for their reply when each was sent, and answers on the next loop turn.
class RecordingBackend final : public MpvObservingBackend {
public:
    // inFlight is the count before this write joined. Three writes sent together record 0, 1, 2;
    // three that each wait for their reply record 0, 0, 0.
    struct Write {
        QString name;
        QString value;
        int inFlight;
    };
    // The channel owns this backend, so the pointer back to it is a plain one.
    explicit RecordingBackend(MpvChannel* channel) : channel_(channel) {}

    // Returning 0 means that the write was accepted for sending. Its outcome comes later through
    // the reply, so a refused write is recorded too and fails with -12 there.
    int setAsync(quint64 replyId, const QString& name, const QString& value) override {
        writes.push_back({name, value, inFlight_++});
        const int code = refused.contains(name + "=" + value) ? -12 : 0;
        answerLater(replyId, code, true);
        return 0;
    }
    // Commands are left out of the in-flight count, so a seek sent among the writes does not
    // disturb batched().
    int commandAsync(quint64 replyId, const QStringList& args) override {
        commands.push_back(args);
        answerLater(replyId, 0, false);
        return 0;
    }
    // Observing is turned down and read() gives nothing: the property values in these tests come
    // from the ScriptedEngine behind the reader.
    int observe(quint64, const QString&) override { return -1; }
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList,
                                                      std::chrono::milliseconds) override {
        co_return std::nullopt;
    }

    // Drops the in-flight counts and gives the form that videoPlaneAttachWrites() and its siblings
    // return, so the two can be compared directly.
    Writes pairs() const {
        Writes out;
        for (const Write& write : writes)
            out.emplace_back(write.name, write.value);
        return out;
    }

    std::vector<Write> writes;
    std::vector<QStringList> commands;
    QStringList refused; // "name=value"

private:
    void answerLater(quint64 replyId, int code, bool isWrite) {
        // The channel is the timer's context, so a reply still waiting is dropped when the channel
        // is destroyed.
        QTimer::singleShot(0, channel_, [this, replyId, code, isWrite] {
            if (isWrite)
                --inFlight_;
            channel_->deliverReply(replyId, code);
        });
    }

    MpvChannel* channel_;
    int inFlight_ = 0;
};

// What the property reader's worker reads: fixed texts, with every request's names recorded.
class ScriptedEngine final : public MpvPropertyEngine {
public:
    // Shared between the test's thread and the reader's worker. The mutex guards all of it, so a
    // test has to hold it whenever a reader may be running.
    struct Script {
        QMutex mutex;
        std::map<QString, QString> values;
        // Answers given before `values`, one per read.
        std::map<QString, std::deque<QString>> next;
        std::vector<QString> reads;
        MpvPropertyWrites writes;
        // A "name=value" write that blocks the worker until `released`, as a wedged core does.
        QString stallOn;
        // stalled tells the test that the worker has reached the blocked write, and released lets
        // the worker out again.
        bool stalled = false;
        bool released = false;
        QWaitCondition wake;
    };
    explicit ScriptedEngine(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    // Queued answers come first, then the fixed value, then nothing. With "null", "null" queued
    // for current-vo and "gpu" fixed, three reads give null, null, gpu. The name is recorded
    // before the lookup, so unanswered reads are counted too.
    std::optional<QString> read(const QString& name) override {
        QMutexLocker lock(&script_->mutex);
        script_->reads.push_back(name);
        if (auto queued = script_->next.find(name);
            queued != script_->next.end() && !queued->second.empty()) {
            const QString value = queued->second.front();
            queued->second.pop_front();
            return value;
        }
        const auto found = script_->values.find(name);
        if (found == script_->values.end())
            return std::nullopt;
        return found->second;
    }
    void write(const QString& name, const QString& value) override {
        QMutexLocker lock(&script_->mutex);
        // Recorded before the stall, so a test can see that the write has arrived while the worker
        // is still blocked in it.
        script_->writes.emplace_back(name, value);
        if (script_->stallOn == name + u'=' + value) {
            script_->stalled = true;
            // wait() gives up the mutex while it sleeps, so the test can look at the script and
            // set released. The loop covers wake-ups that come without a release.
            while (!script_->released)
                script_->wake.wait(&script_->mutex);
        }
    }
    void close() override {}

private:
    std::shared_ptr<Script> script_;
};

// A track list with one real video track of 720x576 at a pixel aspect of 1.4222.
const char* kTrackList =
    R"([{"type":"video","albumart":false,"demux-w":720,"demux-h":576,"demux-par":1.4222}])";

// The reading of a lost chain: a decoder is requested but none is current, the output is not
// configured and the track is off, although the file does have a real video track.
MpvPropertyTexts chainGone(const QString& path = QStringLiteral("/media/b.mkv")) {
    return {{"hwdec", "mediacodec"}, {"hwdec-current", ""}, {"vo-configured", "no"},
            {"vid", "no"},           {"track-list", kTrackList}, {"path", path}};
}

// The healthy counterpart: the current decoder is the requested one, the output is configured and
// the track is selected. Both helpers set the same keys, so one fully replaces the other in
// setScript().
MpvPropertyTexts hardwareReading(const QString& path = QStringLiteral("/media/b.mkv")) {
    return {{"hwdec", "mediacodec"}, {"hwdec-current", "mediacodec"}, {"vo-configured", "yes"},
            {"vid", "1"},            {"track-list", kTrackList},      {"path", path}};
}

// Answers with whatever judgement holds at that moment, so a test can change its mind while a
// recovery is running. confirmed() follows the same field.
class CountingGate final : public VideoPlaneGate {
public:
    void recheck() override { ++rechecks; }
    // A fixed file number that the plane has to pass on to judge(); the loss test looks for it in
    // judged.
    qint64 file() const override { return 5; }
    bool judging() const override { return false; }
    bool confirmed() const override { return judgement == UndecodableJudgement::undecodable; }
    QCoro::Task<UndecodableJudgement> judge(qint64 file, std::function<bool()>) override {
        judged.push_back(file);
        co_return judgement;
    }
    int rechecks = 0;
    UndecodableJudgement judgement = UndecodableJudgement::decodes;
    std::vector<qint64> judged;
};

class VideoPlaneTest : public ::testing::Test {
protected:
    // The defaults describe a device that grants surface 77 at generation 2 and an engine of minor
    // version 41 with a seekable file and audio. Tests change just what they need.
    VideoPlaneTest() {
        auto owned = std::make_unique<RecordingBackend>(&channel);
        // The raw pointer is taken before the move: from then on the channel owns the backend and
        // the fixture merely looks into it.
        backend = owned.get();
        channel.setBackend(std::move(owned), true);
        device.reply(QStringLiteral("videoPlaneAttach"), QVariantMap{{"wid", 77}, {"gen", 2}});
        device.reply(QStringLiteral("videoPlaneSetRect"), QVariant());
        engineVersion("mpv 0.41.0", "yes", "no", "1");
    }

    // Replaces the whole map, so values from an earlier setScript() are gone. Call this one first
    // when a test needs both.
    void engineVersion(const char* version, const char* seekable, const char* partially,
                       const char* aid) {
        QMutexLocker lock(&script->mutex);
        script->values = {{"mpv-version", version},
                          {"seekable", seekable},
                          {"partially-seekable", partially},
                          {"aid", aid}};
    }

    // Returns a plane that has been through its bootstrap, with the bootstrap's writes removed, so
    // a test sees the writes of its own steps. Commands are not cleared.
    std::unique_ptr<VideoPlane> makePlane() {
        VideoPlaneSetup setup;
        setup.channel = SharedFuture<MpvChannel*>::ready(&channel);
        setup.startReader = [this] {
            ++readersStarted;
            auto made = MpvPropertyReader::startWith(std::make_unique<ScriptedEngine>(script), false);
            // The plane takes over the reader; this pointer is good as long as the plane keeps it.
            reader = made.get();
            return made;
        };
        setup.videoParams = [this](std::function<void(const velune::VideoParams&)> listener) {
            params = std::move(listener);
            // Ending the subscription empties the stored listener. A test can therefore tell from
            // params, and likewise from lifecycle, whether the plane is still watching.
            return std::make_unique<Subscription>([this] { params = {}; });
        };
        setup.lifecycle = [this](std::function<void(AppLifecycleState)> listener) {
            lifecycle = std::move(listener);
            return std::make_unique<Subscription>([this] { lifecycle = {}; });
        };
        setup.gate = &gate;
        setup.onHwdecVerdict = [this](HwdecState state) { verdicts.push_back(state); };
        setup.onGpuFallbackChanged = [this](bool on) { gpuChanges.push_back(on); };
        // The plane's delays run on scripted time and pass when a test advances the timers.
        setup.timers = timers.starter();
        auto plane = std::make_unique<VideoPlane>(std::move(setup));
        runTask(plane->bootstrap());
        backend->writes.clear();
        return plane;
    }

    // Plays the engine reporting a picture size. It needs a plane whose bootstrap has run, as that
    // subscribes the listener. A failed ASSERT leaves this helper alone and not the calling test.
    void report(int dw, int dh, int rotate = 0) {
        velune::VideoParams video;
        video.dw = dw;
        video.dh = dh;
        video.rotate = rotate;
        ASSERT_TRUE(params);
        params(video);
    }

    // Merges into the present values and keeps the other keys, so version, seekable and aid remain
    // when a decoder reading is laid over them.
    void setScript(const MpvPropertyTexts& texts) {
        QMutexLocker lock(&script->mutex);
        for (auto it = texts.begin(); it != texts.end(); ++it)
            script->values[it.key()] = it.value();
    }
    // Moves scripted time in small steps, letting the reader's replies in, until `done`.
    void driveUntil(const std::function<bool()>& done) {
        // At most 150 steps of 100 ms, so 15 s of scripted time. The reader's worker is a real
        // thread, which is why each step also allows up to 20 ms of real time for its replies.
        for (int i = 0; i < 150 && !done(); ++i) {
            timers.advance(std::chrono::milliseconds(100));
            test::processEventsUntil(done, std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(done());
    }

    // Every write of the batch went before the first reply came back.
    bool batched() const {
        // The write at index i must have found i others waiting. An empty list or a single write
        // passes as well, so callers that expect "not batched" need at least two writes.
        for (std::size_t i = 0; i < backend->writes.size(); ++i) {
            if (backend->writes[i].inFlight != int(i))
                return false;
        }
        return true;
    }

    test::AppLogTail log;
    test::ScriptedClock clock;
    // Holds on to clock, so clock has to be declared before it.
    test::ScriptedTimers timers{clock};
    std::vector<HwdecState> verdicts;
    std::vector<bool> gpuChanges;
    ScopedInstance<RemoteFlagsRuntime> flags{RemoteFlagsRuntime{}};
    // Built without a store: these tests look at the states the switch keeps in memory.
    ScopedInstance<VideoPlaneSwitch> planeSwitch{VideoPlaneSwitch{}};
    test::TestDeviceService device;
    MpvChannel channel;
    RecordingBackend* backend = nullptr;
    std::shared_ptr<ScriptedEngine::Script> script = std::make_shared<ScriptedEngine::Script>();
    CountingGate gate;
    // Set while the plane is subscribed and empty otherwise; the same goes for lifecycle.
    std::function<void(const velune::VideoParams&)> params;
    std::function<void(AppLifecycleState)> lifecycle;
    int readersStarted = 0;
    // The last reader the plane started; owned by the plane.
    MpvPropertyReader* reader = nullptr;
};

// The refused second write is logged, and the three after it still go out.
TEST_F(VideoPlaneTest, BootstrapWritesOneAtATimeAndGoesOnAfterARefusal) {
    backend->refused = QStringList{"hwdec=mediacodec"};
    // Only the channel and the video-params source are given. The bootstrap has to manage without
    // a reader, timers, a gate or a lifecycle source.
    VideoPlaneSetup setup;
    setup.channel = SharedFuture<MpvChannel*>::ready(&channel);
    setup.videoParams = [this](std::function<void(const velune::VideoParams&)> listener) {
        params = std::move(listener);
        // This subscription has no callback, so params stays set and can be checked below.
        return std::make_unique<Subscription>();
    };
    VideoPlane plane(std::move(setup));
    runTask(plane.bootstrap());
    EXPECT_EQ(backend->pairs(), (Writes{{"vo", "null"},
                                        {"hwdec", "mediacodec"},
                                        {"hwdec-codecs", "h264,hevc,mpeg4,mpeg2video,vp8,vp9,av1"},
                                        {"sub-use-margins", "no"},
                                        {"vid", "auto"}}));
    // 0 for each write means that the one before it had been answered, the refused one included.
    for (const auto& write : backend->writes)
        EXPECT_EQ(write.inFlight, 0) << write.name.toStdString();
    EXPECT_EQ(log.lines(QStringLiteral("mpv hwdec=mediacodec failed: -12")).size(), 1);
    EXPECT_TRUE(params) << "the video-params watch runs";
    EXPECT_TRUE(device.calls().isEmpty());
}

// Version, audio and flag together choose the order. 0.41 with audio gives surfaceFirst, and
// without audio inPlace, which sends no command. 0.36 gives legacy, as does 0.41 with the flag
// blocked. The legacy writes go out one at a time, the other two orders as a batch.
TEST_F(VideoPlaneTest, AttachOrderFollowsTheEngineTheFileAndTheFlag) {
    struct Case {
        const char* name;
        const char* version;
        const char* aid;
        std::optional<RemoteVerdictKind> verdict;
        VideoPlaneAttachOrder order;
        bool batch;
        bool seek;
        const char* logged;
    };
    using enum VideoPlaneAttachOrder;
    for (const Case& c : std::vector<Case>{
             {"minor 41, audio", "mpv 0.41.0", "1", std::nullopt, surfaceFirst, true, true,
              "attach order: surfaceFirst (mpv 0.41.0, refreshable=true, audio=true)"},
             {"minor 41, no audio", "mpv 0.41.0", "no", std::nullopt, inPlace, true, false,
              "attach order: inPlace (mpv 0.41.0, refreshable=true, audio=false)"},
             {"minor 36", "mpv 0.36.0", "1", std::nullopt, legacy, false, true,
              "attach order: legacy (mpv 0.36.0, refreshable=true, audio=true)"},
             {"flag off", "mpv 0.41.0", "1", RemoteVerdictKind::hardBlock, legacy, false, true,
              "attach order: legacy (mpv 0.41.0, refreshable=true, audio=true, legacy requested "
              "(FlagDecision(off, remote_hard, r1)))"},
         }) {
        SCOPED_TRACE(c.name);
        // Has to come before makePlane(): an instance reads the engine version once.
        engineVersion(c.version, "yes", "no", c.aid);
        if (c.verdict)
            planeSwitch->setRemoteVerdictFor([&](const RemoteFlag&) {
                return RemoteVerdict{.kind = *c.verdict, .ruleId = QStringLiteral("r1")};
            });
        log.skip();
        std::unique_ptr<VideoPlane> plane = makePlane();
        backend->commands.clear();
        runTask(plane->attach(1280, 720));
        EXPECT_EQ(plane->lastAttachOrder(), c.order);
        // The wid of 77 from the device's grant has to end up in the writes, and the expected list
        // is built with it.
        EXPECT_EQ(backend->pairs(), videoPlaneAttachWrites(c.order, false, false, 1280, 720, 77));
        EXPECT_EQ(batched(), c.batch);
        EXPECT_EQ(backend->commands.size(), c.seek ? 1u : 0u);
        EXPECT_EQ(log.lines(QString::fromLatin1(c.logged)).size(), 1)
            << log.lines(QStringLiteral("attach order")).join('\n').toStdString();
        // The attach records its flag decision with the runtime: on without a verdict, off under
        // the hard block.
        EXPECT_EQ(RemoteFlagsRuntime::instance().decisionOf(RemoteFlag::videoPlaneAttach)->on,
                  !c.verdict);
        EXPECT_EQ(plane->wid(), 77);
        EXPECT_EQ(plane->gen(), 2);
        EXPECT_EQ(plane->currentVo(), QStringLiteral("mediacodec_embed"));
        // Each finished attach starts one verification, so the first one brings the counter to 1.
        EXPECT_EQ(plane->verifyGeneration(), 1);
        EXPECT_EQ(log.lines(QStringLiteral("attached 1280x720 wid=77 vo=mediacodec_embed")).size(),
                  1);
        runTask(plane->dispose());
        // The function refers to this round's c, so it has to be taken off before the round ends;
        // it would also turn the flag off for a later row.
        planeSwitch->setRemoteVerdictFor({});
    }
}

// The version belongs to the engine and is read once, while aid can change with the file and is
// read for each attach. The second attach picks the same order, so it adds no log line.
TEST_F(VideoPlaneTest, TheEngineVersionIsReadOnceAndTheOrderLoggedOnChange) {
    std::unique_ptr<VideoPlane> plane = makePlane();
    runTask(plane->attach(1280, 720));
    runTask(plane->attach(1920, 1080));
    // Declared after plane, so the lock is let go before the plane and its reader are destroyed.
    QMutexLocker lock(&script->mutex);
    EXPECT_EQ(std::count(script->reads.begin(), script->reads.end(), "mpv-version"), 1);
    EXPECT_EQ(std::count(script->reads.begin(), script->reads.end(), "aid"), 2);
    EXPECT_EQ(log.lines(QStringLiteral("attach order:")).size(), 1);
    EXPECT_EQ(readersStarted, 1);
}

TEST_F(VideoPlaneTest, ARefusedOrImpossibleAttachWritesNothing) {
    std::unique_ptr<VideoPlane> plane = makePlane();
    // A size with a zero side ends before anything happens: the generation stays 0 and the device
    // is not asked.
    runTask(plane->attach(0, 720));
    EXPECT_EQ(plane->attachGeneration(), 0);
    EXPECT_TRUE(device.calls().isEmpty());

    // Three answers that grant no surface: a wid of 0, a map without a wid and a null reply. They
    // all end with the same message.
    for (const QVariant& grant : {QVariant(QVariantMap{{"wid", 0}}), QVariant(QVariantMap{}),
                                  QVariant()}) {
        device.reply(QStringLiteral("videoPlaneAttach"), grant);
        const std::exception_ptr failure = test::runTaskFailure(plane->attach(1280, 720));
        ASSERT_TRUE(failure);
        EXPECT_EQ(describeException(failure), QStringLiteral("video plane: no surface granted"));
    }
    device.refuse(QStringLiteral("videoPlaneAttach"));
    EXPECT_TRUE(test::runTaskFailure(plane->attach(1280, 720)));
    // Three useless grants and one refusal make 4: the generation and the gate's recheck are
    // counted when the device is asked, whether or not a surface comes back.
    EXPECT_EQ(plane->attachGeneration(), 4);
    EXPECT_EQ(gate.rechecks, 4);
    EXPECT_FALSE(plane->attached());
    EXPECT_EQ(plane->size(), VideoPlaneSize{});
    // The engine is left alone until a surface is granted, so a failed attach has nothing to undo
    // there.
    EXPECT_TRUE(backend->writes.empty());
    EXPECT_EQ(plane->pendingAttachSize(), std::nullopt);
}

TEST_F(VideoPlaneTest, VideoParamsAttachReattachOnAChangeAndReverifyTheSameSize) {
    std::unique_ptr<VideoPlane> plane = makePlane();
    report(1920, 1080);
    // No event has been processed since the first report, so its attach is still pending. The same
    // size must not order a second one.
    report(1920, 1080); // while the first attach is pending
    ASSERT_TRUE(test::processEventsUntil([&] { return plane->attached(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return !plane->pendingAttachSize(); }));
    EXPECT_EQ(device.argumentsOf(QStringLiteral("videoPlaneAttach")),
              (QList<QVariantMap>{{{"width", qint64(1920)}, {"height", qint64(1080)}}}));
    EXPECT_EQ(plane->verifyGeneration(), 1);

    report(1920, 1080); // a new file of the same size
    // A report of the size already attached keeps the surface and starts a new check at once, so
    // the counter goes from 1 to 2 with no new attach.
    EXPECT_EQ(plane->verifyGeneration(), 2);
    report(1080, 1920, 0);
    // A rotation by 90 swaps the sides: 1920x1080 becomes 1080x1920, the size already pending, so
    // no third attach follows.
    report(1920, 1080, 90); // rotated: the same 1080x1920 while its attach is pending
    ASSERT_TRUE(test::processEventsUntil([&] { return plane->size() == VideoPlaneSize{1080, 1920}; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return !plane->pendingAttachSize(); }));
    EXPECT_EQ(device.argumentsOf(QStringLiteral("videoPlaneAttach")).size(), 2);
    report(0, 0);
    // Six reports were sent and five are counted; the 0x0 report has no size and is left out.
    EXPECT_EQ(plane->paramsCount(), 5);
}

TEST_F(VideoPlaneTest, ParkMovesTheSurfaceAwayAndKeepsTheRectangle) {
    std::unique_ptr<VideoPlane> plane = makePlane();
    runTask(plane->setRect(10, 20, 300, 200));
    runTask(plane->park());
    EXPECT_EQ(device.argumentsOf(QStringLiteral("videoPlaneSetRect")),
              (QList<QVariantMap>{
                  {{"left", qint64(10)}, {"top", qint64(20)}, {"width", qint64(300)}, {"height", qint64(200)}},
                  {{"left", qint64(0)}, {"top", qint64(0)}, {"width", qint64(1)}, {"height", qint64(1)}}}));
    // The rectangle is kept as edges: left 10 plus width 300 gives 310, top 20 plus height 200
    // gives 220. Parking sends 1x1 at the origin but leaves this value alone, so the surface can
    // be put back later.
    EXPECT_EQ(plane->lastRect(), (VideoPlaneRect{10, 20, 310, 220}));
    device.refuse(QStringLiteral("videoPlaneSetRect"));
    EXPECT_TRUE(test::runTaskFailure(plane->setRect(1, 2, 3, 4)));
    // The new rectangle is remembered even though the device refused it.
    EXPECT_EQ(plane->lastRect(), (VideoPlaneRect{1, 2, 4, 6}));
}

TEST_F(VideoPlaneTest, TheBackgroundDetachesAndTheReturnReattaches) {
    std::unique_ptr<VideoPlane> plane = makePlane();
    runTask(plane->attach(1280, 720, QStringLiteral("/media/a.mkv")));
    backend->writes.clear();
    ASSERT_TRUE(lifecycle);
    // All three events arrive before the loop runs again. The plane has to carry them out in
    // order, detach before attach, which the list of writes below confirms.
    lifecycle(AppLifecycleState::paused);
    lifecycle(AppLifecycleState::hidden); // already detached: nothing more
    lifecycle(AppLifecycleState::resumed);
    // Waiting for the second device call is not enough: the attach is finished once no size is
    // pending any more, and just then are its writes complete.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return device.argumentsOf(QStringLiteral("videoPlaneAttach")).size() == 2 &&
               plane->attached() && !plane->pendingAttachSize();
    }));
    // The detach follows the order of the attach before it, and the return uses the last size of
    // 1280x720 again.
    Writes expected = videoPlaneDetachWrites(VideoPlaneAttachOrder::surfaceFirst);
    const Writes again =
        videoPlaneAttachWrites(VideoPlaneAttachOrder::surfaceFirst, false, false, 1280, 720, 77);
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(backend->pairs(), expected);
    EXPECT_EQ(log.lines(QStringLiteral("] detached")).size(), 1);
    // The path was given to the first attach; the re-attach keeps it without being told again.
    EXPECT_EQ(plane->suppressOsdFor(), QStringLiteral("/media/a.mkv"));
    EXPECT_FALSE(plane->detached());

    // A failed re-attach is logged and holds up nothing.
    lifecycle(AppLifecycleState::inactive);
    device.refuse(QStringLiteral("videoPlaneAttach"));
    lifecycle(AppLifecycleState::resumed);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return !log.lines(QStringLiteral("re-attach on resume failed: ")).isEmpty(); }));
    EXPECT_FALSE(plane->attached());
    EXPECT_TRUE(plane->detached());
    EXPECT_EQ(plane->currentVo(), QStringLiteral("null"));
}

// The old engine version leads to the legacy order, and the detach on dispose has to keep to it.
TEST_F(VideoPlaneTest, DisposeDetachesWithTheLastOrderAndStopsTheWatches) {
    engineVersion("mpv 0.35.1", "yes", "no", "1");
    std::unique_ptr<VideoPlane> plane = makePlane();
    runTask(plane->attach(640, 360));
    backend->writes.clear();
    runTask(plane->dispose());
    EXPECT_EQ(backend->pairs(), videoPlaneDetachWrites(VideoPlaneAttachOrder::legacy));
    // Legacy writes wait for each other. The size is part of the check because batched() is also
    // true for a single write.
    EXPECT_FALSE(batched() && backend->writes.size() > 1);
    EXPECT_FALSE(plane->attached());
    EXPECT_TRUE(plane->isDisposed());
    // Both listeners were emptied by their subscriptions, so the plane can no longer be called
    // from either source.
    EXPECT_FALSE(params);
    EXPECT_FALSE(lifecycle);
    // A second dispose does nothing: there is still one detach in the log.
    runTask(plane->dispose());
    EXPECT_EQ(log.lines(QStringLiteral("] detached")).size(), 1);
}

// A failed start is remembered. The second attach does not try again, and each property read gives
// nothing for as long as the instance lives.
TEST_F(VideoPlaneTest, AReaderThatCannotStartLeavesEmptyReadsForTheInstancesLife) {
    VideoPlaneSetup setup;
    setup.channel = SharedFuture<MpvChannel*>::ready(&channel);
    // The return type has to be written out, because a body that just throws would be deduced as
    // void.
    setup.startReader = [this]() -> std::unique_ptr<MpvPropertyReader> {
        ++readersStarted;
        throw KestroError(QStringLiteral("no core"));
    };
    VideoPlane plane(std::move(setup));
    runTask(plane.bootstrap());
    backend->writes.clear();
    // The attach itself goes through: without a reader the plane falls back to the legacy order
    // and does not fail.
    runTask(plane.attach(1280, 720));
    runTask(plane.attach(1280, 720));
    // Nothing read: no version, so the order is legacy.
    EXPECT_EQ(plane.lastAttachOrder(), VideoPlaneAttachOrder::legacy);
    EXPECT_EQ(readersStarted, 1);
    EXPECT_EQ(log.lines(QStringLiteral("could not start the property reader: no core")).size(), 1);
    EXPECT_EQ(log.lines(QStringLiteral("attach order: legacy (mpv-version unread, "
                                       "refreshable=false, audio=false)"))
                  .size(),
              1);
}

// The plane is destroyed without dispose() while its verification is still waiting for its first
// reading.
TEST_F(VideoPlaneTest, AVerificationInFlightStopsWithItsPlane) {
    setScript(chainGone());
    std::unique_ptr<VideoPlane> plane = makePlane();
    runTask(plane->attach(1280, 720));
    plane.reset();
    // 60 steps of 100 ms give 6 s of scripted time, in which a check that had outlived the plane
    // would have read hwdec-current.
    for (int i = 0; i < 60; ++i) {
        timers.advance(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
    }
    QMutexLocker lock(&script->mutex);
    EXPECT_EQ(std::count(script->reads.begin(), script->reads.end(), "hwdec-current"), 0);
}

// Runs the check by itself, with a scripted reading for each attempt. A loss needs two readings
// that agree on the same file; a read that timed out in between does not undo the first.
TEST(VideoChainLossCheckTest, Table) {
    const MpvPropertyTexts hardware{{"hwdec", "mediacodec"}, {"hwdec-current", "mediacodec"},
                                    {"vo-configured", "yes"}, {"vid", "1"},
                                    {"track-list", kTrackList}, {"path", "/media/b.mkv"}};
    MpvPropertyTexts albumArt = chainGone();
    // The track list holds nothing but cover art, so a missing video output is no loss here and
    // one reading settles it.
    albumArt["track-list"] = R"([{"type":"video","albumart":true,"demux-w":1,"demux-h":1}])";
    MpvPropertyTexts notLoaded = chainGone();
    notLoaded["track-list"] = "[]";
    MpvPropertyTexts pending = chainGone();
    pending["vid"] = "1"; // vo-configured "no" with the track on reads as pending
    // No video-params came, so the size is worked out from the track: 720 * 1.4222 = 1023.98, cut
    // to 1023, and the height stays 576.
    const VideoChainLoss loss{"/media/b.mkv", VideoPlaneSize{1023, 576},
                              HwdecReading{"", "mediacodec", "no"}};
    struct Case {
        const char* name;
        std::vector<std::optional<MpvPropertyTexts>> readings; // the last one repeats
        std::optional<VideoChainLoss> loss;
        int reads;
    };
    // The two limits differ. Reads that give nothing use up the eight counted attempts. Readings
    // that say "not yet" use up time instead: 75 of them in the 30 s budget, which is one every
    // 400 ms.
    for (const Case& c : std::vector<Case>{
             {"two readings in a row", {chainGone()}, loss, 2},
             {"a timed-out read between them", {chainGone(), std::nullopt, chainGone()}, loss, 3},
             {"hardware", {hardware}, std::nullopt, 1},
             {"album art only", {albumArt}, std::nullopt, 1},
             {"another file", {chainGone(), chainGone("/media/c.mkv")}, std::nullopt, 2},
             {"an empty path keeps the earlier one", {chainGone(), chainGone("")}, loss, 2},
             // Eight counted attempts at most: reads that give nothing count.
             {"nothing answers", {std::nullopt}, std::nullopt, 8},
             // An unloaded list never counts: the 30 s budget ends it.
             {"never loaded", {notLoaded}, std::nullopt, 75},
             {"pending never counts", {pending}, std::nullopt, 75},
         }) {
        SCOPED_TRACE(c.name);
        test::ScriptedClock clock;
        test::ScriptedTimers timers{clock};
        int reads = 0;
        VideoChainLossCheck check(
            [&](QStringList names) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
                // One request carries all six names in a fixed order, so that a reading describes
                // one moment as closely as possible.
                EXPECT_EQ(names, (QStringList{"hwdec", "hwdec-current", "vo-configured", "vid",
                                              "track-list", "path"}));
                // Past the end of the list the last reading is repeated. A row with a single entry
                // therefore describes an engine that does not change.
                const std::size_t at = std::min(std::size_t(reads), c.readings.size() - 1);
                ++reads;
                co_return c.readings[at];
            },
            [] { return true; }, timers.starter());
        const SharedFuture<std::optional<VideoChainLoss>> running = test::startTask(check.run());
        // 200 steps of 200 ms are 40 s, enough to get past the 30 s budget of the longest rows.
        for (int i = 0; i < 200 && !running.isFinished(); ++i) {
            timers.advance(std::chrono::milliseconds(200));
            test::processEventsUntil([&] { return running.isFinished(); }, std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(running.isFinished());
        EXPECT_EQ(runTask(running.wait()), c.loss);
        EXPECT_EQ(reads, c.reads);
    }
}

// The reading itself would count towards a loss. As the check is no longer current when it
// arrives, it is dropped and no second read follows.
TEST(VideoChainLossCheckTest, StopsAsSoonAsItIsNoLongerCurrent) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    bool current = true;
    int reads = 0;
    VideoChainLossCheck check(
        [&](QStringList) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
            ++reads;
            current = false; // the file changed while the read ran
            co_return chainGone();
        },
        [&] { return current; }, timers.starter());
    const SharedFuture<std::optional<VideoChainLoss>> running = test::startTask(check.run());
    timers.advance(std::chrono::seconds(1));
    ASSERT_TRUE(test::processEventsUntil([&] { return running.isFinished(); }));
    EXPECT_EQ(runTask(running.wait()), std::nullopt);
    EXPECT_EQ(reads, 1);
}

// The same loss is played twice. If the gate says that the file decodes, the plane attaches again
// at the size from the track list; if not, it stays where it is and reports software fallback.
TEST_F(VideoPlaneTest, ALostVideoChainParksAndReattachesOrSettlesUndecodable) {
    for (const UndecodableJudgement judgement :
         {UndecodableJudgement::decodes, UndecodableJudgement::undecodable}) {
        SCOPED_TRACE(int(judgement));
        ScopedInstance<VideoPlaneSwitch> fresh{VideoPlaneSwitch{}};
        gate.judgement = judgement;
        verdicts.clear();
        std::unique_ptr<VideoPlane> plane = makePlane();
        // Gives the view a rectangle first, so that parking has something to move away from.
        runTask(plane->setRect(10, 20, 300, 200));
        // The plane starts healthy and its first check runs to its verdict. Without that, the
        // verdict could arrive later and be taken for a result of the loss.
        setScript(hardwareReading());
        runTask(plane->attach(1280, 720));
        driveUntil([&] { return !verdicts.empty(); });
        ASSERT_EQ(verdicts, std::vector<HwdecState>{HwdecState::hardware});
        verdicts.clear();
        setScript(chainGone());
        const auto attachesBefore = device.argumentsOf(QStringLiteral("videoPlaneAttach")).size();
        log.skip();
        // Announces a new file without any video-params report, which is the situation the loss
        // check is there for.
        plane->fileOpened();
        // The two endings show themselves differently: a finished new attach on the one side, a
        // verdict on the other.
        const auto done = [&] {
            return judgement == UndecodableJudgement::decodes
                       ? device.argumentsOf(QStringLiteral("videoPlaneAttach")).size() >
                                 attachesBefore &&
                             !plane->pendingAttachSize()
                       : !verdicts.empty();
        };
        driveUntil(done);
        EXPECT_EQ(log.lines(QStringLiteral("video chain gone before any video-params (current= "
                                           "requested=mediacodec vo=no, size 1023x576): the "
                                           "previous file's frame is still on screen; "
                                           "re-attaching for /media/b.mkv"))
                      .size(),
                  1);
        // Parked in both cases: the old file's last frame must not stay on screen, whatever is
        // decided afterwards.
        EXPECT_EQ(device.argumentsOf(QStringLiteral("videoPlaneSetRect")).last(),
                  (QVariantMap{{"left", qint64(0)}, {"top", qint64(0)}, {"width", qint64(1)},
                               {"height", qint64(1)}}));
        EXPECT_EQ(gate.judged.back(), 5);
        if (judgement == UndecodableJudgement::decodes) {
            // Taken from the track list, as no report has given a size.
            EXPECT_EQ(plane->size(), (VideoPlaneSize{1023, 576}));
            EXPECT_EQ(plane->suppressOsdFor(), QStringLiteral("/media/b.mkv"));
            EXPECT_TRUE(plane->parkedForRecovery()) << "the next verdict unparks";
            EXPECT_TRUE(verdicts.empty());
        } else {
            EXPECT_EQ(verdicts, std::vector<HwdecState>{HwdecState::softwareFallback});
            // The verdict belongs to the current check; a smaller number would mark it as out of
            // date.
            EXPECT_EQ(plane->verdictGeneration(), plane->verifyGeneration());
            EXPECT_EQ(VideoPlaneSwitch::instance().lastHwdecState(), HwdecState::softwareFallback);
            EXPECT_EQ(VideoPlaneSwitch::instance().lastGpuFallbackState(),
                      GpuFallbackState::undecodable);
            // Nothing was attached again, so the size from the first attach remains.
            EXPECT_EQ(plane->size(), (VideoPlaneSize{1280, 720}));
            EXPECT_EQ(log.lines(QStringLiteral("not re-attaching for /media/b.mkv")).size(), 1);
        }
        runTask(plane->dispose());
    }
}

// Adds a switch that is on and has a store, which the stage checks need. It is built after the
// base fixture's switch, so it is the later of the two instances.
class VideoPlaneVerificationTest : public VideoPlaneTest {
protected:
    // The switch on for this run, with the previous run's last stage.
    void enablePlane(const QString& lastStage = {}) {
        // The last stage comes from the service's map, as it would after an earlier run, and not
        // from the store.
        device.reply(QStringLiteral("getVideoPlaneState"),
                     QVariantMap{{"applied", true}, {"lastStage", lastStage}});
        runTask(enabled->initialize());
    }
    // Each attempt of a check reads the path once, so this count shows how far a check has come.
    // The lock is needed because the worker adds to the list.
    int pathReads() {
        QMutexLocker lock(&script->mutex);
        return int(std::count(script->reads.begin(), script->reads.end(), "path"));
    }

    test::TempDir temp;
    std::unique_ptr<PreferencesStore> store =
        runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
    // Depends on store, which depends on temp; the three have to stay in this order.
    ScopedInstance<VideoPlaneSwitch> enabled{
        VideoPlaneSwitch{SharedFuture<PreferencesStore*>::ready(store.get())}};
};

// Follows a recovery from start to end: no decoder is in use although one is requested, the engine
// offers gpu, the output changes over, and the next attach goes back.
TEST_F(VideoPlaneVerificationTest, NoPictureWithADecoderSwitchesTheOutputToGpu) {
    enablePlane();
    setScript(chainGone());
    // The spaces and the empty entry are deliberate: the choices have to be split and trimmed, and
    // the log line below shows the three names that remain.
    setScript({{"option-info/vo/choices", "null, gpu ,,libmpv"}, {"current-vo", "gpu"}});
    std::unique_ptr<VideoPlane> plane = makePlane();
    runTask(plane->attach(1280, 720));
    {
        QMutexLocker lock(&script->mutex);
        // Removes earlier writes of the reader, so that the comparison below covers the switch and
        // nothing else.
        script->writes.clear();
    }
    driveUntil([&] { return plane->usingGpuFallback(); });
    EXPECT_EQ(log.lines(QStringLiteral("vo choices: null gpu libmpv — gpu available")).size(), 1);
    EXPECT_EQ(log.lines(QStringLiteral("vo=gpu recovery active for /media/b.mkv")).size(), 1);
    {
        QMutexLocker lock(&script->mutex);
        // The change of output goes through the property reader's engine and not through the
        // channel, which is why it is looked for in the script and not in the backend.
        EXPECT_EQ(script->writes, videoPlaneGpuSwitchWrites());
    }
    // The stage is stored by a task that may end after the switch is reported, so the test waits
    // for it.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return store->getString(VideoPlaneSwitch::kStageKey) == QStringLiteral("vesk:vo_gpu_ok");
    }));
    EXPECT_EQ(plane->currentVo(), QStringLiteral("gpu"));
    EXPECT_EQ(enabled->lastHwdecState(), HwdecState::softwareFallback);
    EXPECT_EQ(enabled->lastGpuFallbackState(), GpuFallbackState::active);
    EXPECT_TRUE(verdicts.empty()) << "the recovery draws; no no-picture verdict";

    // The next attach leaves the recovery.
    runTask(plane->attach(1920, 1080));
    EXPECT_FALSE(plane->usingGpuFallback());
    EXPECT_EQ(gpuChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(enabled->lastGpuFallbackState(), GpuFallbackState::none);
    runTask(plane->dispose());
}

// After the switch is written, current-vo is polled until it says gpu. The path is read along with
// it, so a change of file in the meantime gives the recovery up.
TEST_F(VideoPlaneVerificationTest, TheSwitchPollsUntilGpuOrEndsWhenAnotherFilePlays) {
    struct Case {
        const char* name;
        std::deque<QString> currentVo; // answers before "gpu"
        std::deque<QString> paths;     // answers before "/media/b.mkv"
        bool confirmed;
        const char* logged;
    };
    for (const Case& c : std::vector<Case>{
             {"gpu on the third poll", {"null", "null"}, {}, true,
              "vo=gpu recovery active for /media/b.mkv"},
             // Two readings, then the first poll sees another file.
             {"another file under the switch", {}, {"/media/b.mkv", "/media/b.mkv", "/media/c.mkv"},
              false, "another file opened under the switch: leaving the vo=gpu recovery"},
         }) {
        SCOPED_TRACE(c.name);
        ScopedInstance<VideoPlaneSwitch> fresh{
            VideoPlaneSwitch{SharedFuture<PreferencesStore*>::ready(store.get())}};
        enablePlane();
        gpuChanges.clear();
        log.skip();
        setScript(chainGone());
        setScript({{"option-info/vo/choices", "gpu"}, {"current-vo", "gpu"}});
        {
            // Queued before the plane exists, so that the first reads already take from it. Two
            // paths serve the two readings of the check and the third reaches the first poll.
            QMutexLocker lock(&script->mutex);
            script->next["current-vo"] = c.currentVo;
            script->next["path"] = c.paths;
        }
        std::unique_ptr<VideoPlane> plane = makePlane();
        runTask(plane->attach(1280, 720));
        const auto attaches = [&] { return device.argumentsOf(QStringLiteral("videoPlaneAttach")).size(); };
        const auto before = attaches();
        driveUntil([&] { return !log.lines(QString::fromLatin1(c.logged)).isEmpty(); });
        if (c.confirmed) {
            EXPECT_TRUE(plane->usingGpuFallback());
            EXPECT_EQ(gpuChanges, std::vector<bool>{true});
            QMutexLocker lock(&script->mutex);
            // Two queued "null" answers and then the fixed "gpu" make three polls.
            EXPECT_EQ(std::count(script->reads.begin(), script->reads.end(), "current-vo"), 3);
        } else {
            EXPECT_EQ(log.lines(QStringLiteral("(core answered, abandoned)")).size(), 1);
            // The ordinary output comes back by a new attach at the last size.
            ASSERT_TRUE(test::processEventsUntil(
                [&] { return attaches() > before && !plane->pendingAttachSize(); }));
            EXPECT_EQ(plane->currentVo(), QStringLiteral("mediacodec_embed"));
            // The recovery was not confirmed, so it is reported neither as begun nor as ended.
            EXPECT_TRUE(gpuChanges.empty());
        }
        runTask(plane->dispose());
        QMutexLocker lock(&script->mutex);
        // The script is shared by the rows, and the counts above would otherwise include the reads
        // of the row before.
        script->reads.clear();
    }
}

// The last run stopped during a gpu try, so this one does not try again. It reports that there is
// no picture and moves the surface away.
TEST_F(VideoPlaneVerificationTest, AVoGpuTryLeftByTheLastRunParksWithANoPictureVerdict) {
    enablePlane(QStringLiteral("vesk:vo_gpu_try"));
    setScript(chainGone());
    std::unique_ptr<VideoPlane> plane = makePlane();
    runTask(plane->setRect(10, 20, 300, 200));
    runTask(plane->attach(1280, 720));
    // Waits for both, because the verdict and the parking are separate steps.
    driveUntil([&] { return !verdicts.empty() && plane->parkedForRecovery(); });
    EXPECT_EQ(verdicts, std::vector<HwdecState>{HwdecState::softwareFallback});
    EXPECT_EQ(plane->verdictGeneration(), plane->verifyGeneration());
    EXPECT_EQ(log.lines(QStringLiteral("parking the layers")).size(), 1);
    // The engine's choices are not even read, so the block takes effect before the recovery
    // begins.
    EXPECT_TRUE(log.lines(QStringLiteral("vo choices")).isEmpty());
    // One call from setRect() and one from parking make two.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return device.argumentsOf(QStringLiteral("videoPlaneSetRect")).size() == 2;
    }));
    EXPECT_EQ(device.argumentsOf(QStringLiteral("videoPlaneSetRect")).last(),
              (QVariantMap{{"left", qint64(0)}, {"top", qint64(0)}, {"width", qint64(1)},
                           {"height", qint64(1)}}));

    // A hardware verdict afterwards puts the surface back at the view's rectangle.
    setScript(hardwareReading());
    // Asks for a new check directly, without a new attach, so the surface is moved back by the
    // verdict alone.
    plane->verifyHardwareDecodeOrFallback();
    driveUntil([&] { return verdicts.size() == 2; });
    EXPECT_EQ(verdicts.back(), HwdecState::hardware);
    ASSERT_TRUE(test::processEventsUntil([&] {
        return device.argumentsOf(QStringLiteral("videoPlaneSetRect")).size() == 3;
    }));
    EXPECT_EQ(device.argumentsOf(QStringLiteral("videoPlaneSetRect")).last(),
              (QVariantMap{{"left", qint64(10)}, {"top", qint64(20)}, {"width", qint64(300)},
                           {"height", qint64(200)}}));
    EXPECT_FALSE(plane->parkedForRecovery());
    runTask(plane->dispose());
}

// A verdict needs readings of one file. The second reading names another one, so what was learned
// about the first no longer holds and the check ends silently.
TEST_F(VideoPlaneVerificationTest, AnotherPathOnALaterReadingEndsWithoutAVerdict) {
    enablePlane();
    setScript(chainGone());
    {
        QMutexLocker lock(&script->mutex);
        script->next["path"] = {"/media/b.mkv", "/media/c.mkv"};
    }
    std::unique_ptr<VideoPlane> plane = makePlane();
    runTask(plane->attach(1280, 720));
    driveUntil([&] { return pathReads() >= 2; });
    // Another 10 s of scripted time, to show that the check has ended and is not just waiting for
    // its next attempt.
    for (int i = 0; i < 50; ++i) {
        timers.advance(std::chrono::milliseconds(200));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(verdicts.empty());
    EXPECT_EQ(pathReads(), 2);
    EXPECT_EQ(enabled->lastHwdecState(), HwdecState::unknown);
    runTask(plane->dispose());
}

// How a vo=gpu attempt that does not confirm ends, and what the plane leaves behind.
TEST_F(VideoPlaneVerificationTest, AnUnconfirmedSwitchEndsByItsCause) {
    // Three ways for a try to end without gpu: the engine no longer answers, the gate confirms
    // that no decoder opens the video, or the polls run out while the engine still answers.
    enum class Cause { coreStopsAnswering, noDecoderOpensTheVideo, gpuNeverComes };
    struct Case {
        const char* name;
        Cause cause;
        const char* ending;
        GpuFallbackState state;
        QString currentVo;
        std::optional<QString> suppressOsdFor;
    };
    // The cause decides how much can be restored. A silent engine is left with gpu as its last
    // known output and gets no more writes. In the other two cases mediacodec_embed comes back,
    // but a new attach happens just in the last one.
    for (const Case& c : std::vector<Case>{
             {"the core stops answering", Cause::coreStopsAnswering,
              "vo=gpu recovery did not confirm (core stopped answering)", GpuFallbackState::failed,
              "gpu", std::nullopt},
             {"mpv's verdict comes during the polls", Cause::noDecoderOpensTheVideo,
              "vo=gpu recovery stopped: no decoder opens the video (mpv's verdict)",
              GpuFallbackState::undecodable, "mediacodec_embed", QStringLiteral("/media/b.mkv")},
             {"six polls without gpu", Cause::gpuNeverComes,
              "vo=gpu recovery did not confirm (core answered)", GpuFallbackState::none,
              "mediacodec_embed", QStringLiteral("/media/b.mkv")},
         }) {
        SCOPED_TRACE(c.name);
        ScopedInstance<VideoPlaneSwitch> fresh{
            VideoPlaneSwitch{SharedFuture<PreferencesStore*>::ready(store.get())}};
        enablePlane();
        gate.judgement = UndecodableJudgement::decodes;
        verdicts.clear();
        gpuChanges.clear();
        log.skip();
        setScript(chainGone());
        setScript({{"option-info/vo/choices", "null,gpu"},
                   {"current-vo", c.cause == Cause::gpuNeverComes ? "null" : "gpu"}});
        {
            QMutexLocker lock(&script->mutex);
            script->writes.clear();
            // Blocks the worker in the write of vo=gpu for the first cause; an empty text matches
            // no write.
            script->stallOn = c.cause == Cause::coreStopsAnswering ? "vo=gpu" : "";
            script->stalled = false;
            script->released = false;
        }
        std::unique_ptr<VideoPlane> plane = makePlane();
        runTask(plane->attach(1280, 720));
        // Counted after the first attach, so that the branches below can tell whether the ending
        // attached again.
        const auto attaches = device.argumentsOf(QStringLiteral("videoPlaneAttach")).size();
        // The write is recorded before a stall begins, so this becomes true for the blocked case
        // as well.
        const auto switchWritten = [&] {
            QMutexLocker lock(&script->mutex);
            return std::find(script->writes.begin(), script->writes.end(),
                             std::pair<QString, QString>("vo", "gpu")) != script->writes.end();
        };
        driveUntil(switchWritten);
        // From here on the backend records just what the plane sends to leave the try.
        backend->writes.clear();
        if (c.cause == Cause::coreStopsAnswering) {
            // The reader answers the stalled write with nothing, as its 1.2 s limit would; a
            // reader that gave up answers nothing afterwards.
            ASSERT_TRUE(test::processEventsUntil([&] {
                QMutexLocker lock(&script->mutex);
                return script->stalled;
            }));
            // The reader gives up first and the worker is let go afterwards. The other way round,
            // the write could still return as answered and the try would go on.
            runTask(reader->dispose());
            QMutexLocker lock(&script->mutex);
            script->released = true;
            script->wake.wakeAll();
        } else if (c.cause == Cause::noDecoderOpensTheVideo) {
            // The gate changes its mind after the switch has begun, so the polls come upon the
            // verdict halfway.
            gate.judgement = UndecodableJudgement::undecodable;
        }
        driveUntil([&] { return !log.lines(QString::fromLatin1(c.ending)).isEmpty(); });
        switch (c.cause) {
        case Cause::coreStopsAnswering:
            driveUntil([&] { return plane->parkedForRecovery(); });
            EXPECT_EQ(verdicts, std::vector<HwdecState>{HwdecState::softwareFallback});
            EXPECT_EQ(log.lines(QStringLiteral("parking the layers")).size(), 1);
            EXPECT_TRUE(backend->writes.empty()) << "nothing more reaches the wedged core";
            // The next check reads nothing and says so, attempt by attempt.
            log.skip();
            // The reader has given up for good, so all eight attempts time out and the verdict is
            // unknown rather than software fallback.
            plane->verifyHardwareDecodeOrFallback();
            driveUntil([&] { return verdicts.size() == 2; });
            EXPECT_EQ(verdicts.back(), HwdecState::unknown);
            for (int attempt = 1; attempt <= 8; ++attempt)
                EXPECT_EQ(log.lines(QStringLiteral("hwdec read timed out (attempt %1)")
                                        .arg(attempt))
                              .size(),
                          1)
                    << attempt;
            break;
        case Cause::noDecoderOpensTheVideo:
            driveUntil([&] { return plane->parkedForRecovery(); });
            EXPECT_EQ(log.lines(QStringLiteral("no decoder opens the video: leaving the vo=gpu "
                                               "recovery without the track"))
                          .size(),
                      1);
            // The embedded output comes back without "vid"="auto": the track stays off.
            EXPECT_EQ(backend->pairs(), videoPlaneEmbedWithoutTrackWrites());
            // Without the track there is nothing to show, so no new surface is ordered and the
            // layers are parked.
            EXPECT_EQ(device.argumentsOf(QStringLiteral("videoPlaneAttach")).size(), attaches);
            EXPECT_EQ(verdicts, std::vector<HwdecState>{HwdecState::softwareFallback});
            EXPECT_EQ(log.lines(QStringLiteral("parking the layers")).size(), 1);
            break;
        case Cause::gpuNeverComes:
            // A new attach with the track reselected; its own check then finds the path failed.
            // The attach follows the ending line on the plane's own task, so wait for it.
            driveUntil([&] {
                return device.argumentsOf(QStringLiteral("videoPlaneAttach")).size() > attaches;
            });
            EXPECT_EQ(log.lines(QStringLiteral("recovery did not confirm: leaving the vo=gpu "
                                               "recovery"))
                          .size(),
                      1);
            // Exactly one new attach: its own check fails again and parks the layers, so the plane
            // does not go round in a circle of switching and attaching.
            EXPECT_EQ(device.argumentsOf(QStringLiteral("videoPlaneAttach")).size(), attaches + 1);
            driveUntil([&] { return plane->parkedForRecovery(); });
            // The choices were read for the first try alone; the check after the new attach starts
            // no second one.
            EXPECT_EQ(log.lines(QStringLiteral("vo choices")).size(), 1);
            EXPECT_EQ(verdicts, std::vector<HwdecState>{HwdecState::softwareFallback});
            break;
        }
        EXPECT_FALSE(plane->usingGpuFallback());
        // None of the three tries was confirmed, so the outside hears of no change.
        EXPECT_TRUE(gpuChanges.empty());
        EXPECT_EQ(plane->currentVo(), c.currentVo);
        EXPECT_EQ(plane->suppressOsdFor(), c.suppressOsdFor);
        EXPECT_EQ(enabled->lastGpuFallbackState(), c.state);
        // All three endings replace the try stage in the store. Had it stayed, the next start
        // would take it for a run that stopped in the middle and block the recovery.
        EXPECT_TRUE(test::processEventsUntil([&] {
            return store->getString(VideoPlaneSwitch::kStageKey) == QStringLiteral("vesk:vo_gpu_off");
        }));
        runTask(plane->dispose());
        QMutexLocker lock(&script->mutex);
        script->reads.clear();
        // Reads and queued answers live in the shared script and would otherwise reach the next
        // row.
        script->next.clear();
    }
}

TEST_F(VideoPlaneVerificationTest, AnotherFileUnderTheGpuRecoveryBringsTheOrdinaryOutputBack) {
    enablePlane();
    setScript(chainGone());
    setScript({{"option-info/vo/choices", "gpu"}, {"current-vo", "gpu"}});
    std::unique_ptr<VideoPlane> plane = makePlane();
    runTask(plane->attach(1280, 720));
    driveUntil([&] { return plane->usingGpuFallback(); });
    const auto attaches = device.argumentsOf(QStringLiteral("videoPlaneAttach")).size();

    // The same file again: the recovery stays.
    plane->verifyHardwareDecodeOrFallback();
    // Taken before the loop has run, so that the new check's first read is surely not in it yet.
    const int reads = pathReads();
    driveUntil([&] { return pathReads() > reads; });
    for (int i = 0; i < 20; ++i) {
        timers.advance(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(plane->usingGpuFallback());
    // One reading is enough to see that the file is the same. Over the 2 s that follow there is no
    // second, so the check has ended.
    EXPECT_EQ(pathReads(), reads + 1);

    // The new file has a healthy reading, yet the output is still gpu from the file before. The
    // plane has to leave the recovery before the hardware path can be judged.
    setScript(hardwareReading(QStringLiteral("/media/c.mkv")));
    plane->verifyHardwareDecodeOrFallback();
    driveUntil([&] { return !log.lines(QStringLiteral("new file: leaving the vo=gpu recovery")).isEmpty(); });
    EXPECT_FALSE(plane->usingGpuFallback());
    EXPECT_EQ(gpuChanges, (std::vector<bool>{true, false}));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return device.argumentsOf(QStringLiteral("videoPlaneAttach")).size() == attaches + 1; }));
    // The re-attach has no new report to go by and takes the last size, 1280x720.
    EXPECT_EQ(device.argumentsOf(QStringLiteral("videoPlaneAttach")).last(),
              (QVariantMap{{"width", qint64(1280)}, {"height", qint64(720)}}));
    // The output is switched once the attach call has answered, which the device recorded first.
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return plane->currentVo() == QStringLiteral("mediacodec_embed"); }))
        << plane->currentVo().toStdString();
    // The re-attach's own check finds the hardware decoder.
    driveUntil([&] { return !verdicts.empty(); });
    EXPECT_EQ(verdicts, std::vector<HwdecState>{HwdecState::hardware});
    runTask(plane->dispose());
}

// The suppression belongs to one path. A hardware verdict for that same path keeps it, and the
// first hardware verdict for another path removes it.
TEST_F(VideoPlaneVerificationTest, AHardwareVerdictForAnotherFileLiftsTheOsdSuppression) {
    enablePlane();
    setScript(hardwareReading(QStringLiteral("/media/b.mkv")));
    std::unique_ptr<VideoPlane> plane = makePlane();
    // The path given here is what suppressOsdFor() returns from now on.
    runTask(plane->attach(1280, 720, QStringLiteral("/media/b.mkv")));
    driveUntil([&] { return verdicts.size() == 1; });
    EXPECT_EQ(plane->suppressOsdFor(), QStringLiteral("/media/b.mkv")) << "still the same file";

    setScript(hardwareReading(QStringLiteral("/media/c.mkv")));
    plane->verifyHardwareDecodeOrFallback();
    driveUntil([&] { return verdicts.size() == 2; });
    EXPECT_EQ(verdicts.back(), HwdecState::hardware);
    EXPECT_EQ(plane->suppressOsdFor(), std::nullopt);
    runTask(plane->dispose());
}

} // namespace
} // namespace kestro
