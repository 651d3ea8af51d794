// The session's engine writes over a channel whose backend answers through the event loop: the
// one write and its failure line, the stream tuning of each kind of URL and when it stops an
// open, and the audio-track switch's overlay note.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "core/storage/app_storage.h"
#include "domain/engine/stream_tuning.h"
#include "domain/player/engine_writes.h"
#include "domain/player/engine_writes/replying_backend.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "domain/subtitle/subtitle_effects.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::runTask;

// Runs EngineWrites against a real MpvChannel whose backend replies from the event loop, then
// compares the recorded writes, reads and log lines with what each case expects. The fixture's
// fields are the inputs: session() hands the writer callbacks that read them when called, so a
// test can change overrides_, simplify_ or channelFails_ between two passes. Applied overrides and
// saved engine values stay in the writer from one pass to the next, so the order of passes within
// a test matters. The last test needs no engine and checks flag decisions and the text made from
// them.
const QString kCa = QStringLiteral("/var/k/ca.pem");

class EngineWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<test::ReplyingBackend>(channel_);
        // The raw pointer is taken before the move because the channel owns the backend
        // afterwards; the tests script and inspect it through this pointer while channel_ lives.
        backend_ = owned.get();
        channel_.setBackend(std::move(owned), true);
    }

    // The lines of a log tag since the previous look.
    QStringList newLines(const char* tag = "[PlayerService]") {
        const QStringList lines = log_.lines(QString::fromLatin1(tag));
        // Moving the mark after reading makes each call return only what was logged since the last
        // one. Some tests call this just to drop earlier lines before they count new ones.
        log_.skip();
        return lines;
    }

    // The callbacks are matched by position, so their order must follow the fields of
    // EngineWrites::Session. They capture the fixture and not its values, so a field changed after
    // writes_ is built still takes effect.
    EngineWrites::Session session() {
        return {[this] {
                    if (!channelFails_)
                        return SharedFuture<MpvChannel*>::ready(&channel_);
                    // A lost engine is played as a future that fails with an exception, not as a
                    // null channel, so the text "engine gone" can be looked for in the log.
                    SharedFuture<MpvChannel*>::Promise gone;
                    gone.fail(std::make_exception_ptr(std::runtime_error("engine gone")));
                    return gone.future();
                },
                [this] { return native_; },
                [] { return MpvVideoOutputPath::textureDefault; },
                [this](const EngineOverrides&) { return simplify_; },
                [this](bool simplified) { published_.push_back(simplified); },
                [this](EngineVoKind kind) {
                    // Notes which kind of output the overrides were asked for, so a test can see
                    // how the texture path above is translated.
                    kinds_.push_back(kind);
                    return overrides_;
                }};
    }

    // The log's folder is resolved afresh for each test.
    ScopedInstance<AppStorageResolution> resolution_{AppStorageResolution{}};
    // Members are built in declaration order, so the log tail starts after the fresh storage
    // resolution is in place.
    test::AppLogTail log_;
    MpvChannel channel_;
    test::ReplyingBackend* backend_ = nullptr;
    bool native_ = true;
    bool channelFails_ = false;
    bool simplify_ = false;
    std::vector<bool> published_;
    EngineOverrides overrides_;
    std::vector<EngineVoKind> kinds_;
    // Shared between writers and tests: a test that holds this lock keeps a pass from writing.
    AsyncMutex subAssChain_;
    // Declared last because it is built from session() and the mutex, and so is destroyed before
    // the channel it writes to.
    EngineWrites writes_{session(), subAssChain_};
};

TEST_F(EngineWritesTest, OneWriteAnswersWhetherTheEngineTookItAndLogsARefusal) {
    // Only "sub-delay" gets an error code; an option without an entry is answered with 0, which
    // counts as accepted.
    backend_->codes = {{"sub-delay", -7}};
    EXPECT_TRUE(runTask(writes_.mpvSet("volume", "50.0")));
    EXPECT_FALSE(runTask(writes_.mpvSet("sub-delay", "x")));
    // section with -1 keeps the text after the last "] ", which drops the log line's prefix.
    EXPECT_EQ(newLines().join('\n').section("] ", -1),
              QStringLiteral("mpv sub-delay=x failed: -7"));
    // The function value handed to the subtitle wiring is the same write.
    EXPECT_FALSE(runTask(writes_.mpvSetFunction()("sub-delay", "y")));
    // Refused writes are in the list too, since the backend records a write before it answers it.
    EXPECT_EQ(backend_->written(), (QStringList{"volume=50.0", "sub-delay=x", "sub-delay=y"}));

    // Without a native engine nothing is sent: a single write answers false, while the tuning
    // answers true so that the open can go on. The count stays at the three writes made above.
    native_ = false;
    EXPECT_FALSE(runTask(writes_.mpvSet("volume", "10.0")));
    EXPECT_TRUE(runTask(writes_.applyStreamTuning("/m/a.mkv", false, {})));
    EXPECT_EQ(backend_->writes.size(), 3u);
}

// One URL with what its tuning must produce. cache holds the five cache options in the order they
// are written, tls is empty where no TLS options are due, and logLine is only the end of the
// logged line.
struct TuningCase {
    const char* name;
    QString url;
    bool live;
    PlaybackTlsDecision decision;
    QStringList cache;
    StreamTuningKind kind;
    std::optional<QString> tls;
    QString logLine;
};

TEST_F(EngineWritesTest, TuningPerKindOfUrl) {
    // The cache values expected for each case except the SMB proxy, whose loopback URL gets the
    // deeper ones.
    const QStringList normal{"cache=auto", "demuxer-max-bytes=32MiB",
                             "demuxer-max-back-bytes=32MiB", "demuxer-seekable-cache=auto",
                             "stream-buffer-size=128KiB"};
    const PlaybackTlsDecision none{PlaybackTlsPolicy::notApplicable, PlaybackTlsMode::notApplicable,
                                   std::nullopt};
    // The three decisions differ in what reaches the engine: this one carries a bundle path and
    // gives full TLS options, the pending one verifies without a path and gives only tls_verify=1,
    // and the first gives none.
    const PlaybackTlsDecision verified{PlaybackTlsPolicy::verify, PlaybackTlsMode::verified, kCa};
    const PlaybackTlsDecision pending{PlaybackTlsPolicy::verify,
                                      PlaybackTlsMode::unverifiedPlatformPending, std::nullopt};
    // The timeout follows kind and liveness: 0 for local or loopback, 10 for a live remote stream,
    // 30 for a remote file. "+ca" ends the log line only where the decision carries a bundle path.
    const std::vector<TuningCase> cases{
        {"local file", "/media/a.mkv", false, none, normal, StreamTuningKind::localOrLoopback,
         std::nullopt,
         "Stream tuning: kind=StreamTuningKind.localOrLoopback live=false network-timeout=0 "
         "tls=PlaybackTlsMode.notApplicable"},
        {"live https with the bundle", "https://tv.example.com/live.ts", true, verified, normal,
         StreamTuningKind::remoteHttp, tlsLavfOptions(kCa),
         "Stream tuning: kind=StreamTuningKind.remoteHttp live=true network-timeout=10 "
         "tls=PlaybackTlsMode.verified+ca"},
        {"https without a bundle", "https://media.example.com/a.mkv", false, pending, normal,
         StreamTuningKind::remoteHttp, QStringLiteral("tls_verify=1"),
         "Stream tuning: kind=StreamTuningKind.remoteHttp live=false network-timeout=30 "
         "tls=PlaybackTlsMode.unverifiedPlatformPending"},
        {"rtsp", "rtsp://cam.example.com/s", true, none, normal, StreamTuningKind::otherRemote,
         std::nullopt,
         "Stream tuning: kind=StreamTuningKind.otherRemote live=true network-timeout=10 "
         "tls=PlaybackTlsMode.notApplicable"},
        {"SMB stream proxy",
         "http://127.0.0.1:8123/stream/a.mkv",
         false,
         none,
         {"cache=yes", "demuxer-max-bytes=128MiB", "demuxer-max-back-bytes=32MiB",
          "demuxer-seekable-cache=yes", "stream-buffer-size=4MiB"},
         StreamTuningKind::localOrLoopback,
         std::nullopt,
         "Stream tuning: kind=StreamTuningKind.localOrLoopback live=false network-timeout=0 "
         "tls=PlaybackTlsMode.notApplicable"},
    };
    for (const TuningCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One writer serves all the cases, so the record is emptied for each. The full set is
        // expected every time, even where the previous case wrote the same cache values.
        backend_->writes.clear();
        EXPECT_TRUE(runTask(writes_.applyStreamTuning(c.url, c.live, c.decision)));
        // Nine writes in a fixed order: the header fields are emptied first, then come five cache
        // options, two lavf option strings and the timeout.
        QStringList expected{"http-header-fields="};
        // The expected strings come from the tuning's own helpers, so this checks that the right
        // kind, TLS text and liveness reach them, not how they format the result.
        expected << c.cache << "stream-lavf-o=" + streamLavfOptions(c.kind, c.tls)
                 << "demuxer-lavf-o=" + demuxerLavfOptions(c.kind, c.tls)
                 << "network-timeout=" + networkTimeout(c.kind, c.live);
        EXPECT_EQ(backend_->written(), expected);
        const QStringList lines = newLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().endsWith(c.logLine)) << lines.last().toStdString();
        // Only the proxy case has cache=yes. It logs one more line, which comes before the tuning
        // line, hence two in all.
        if (c.cache.first() == "cache=yes") {
            ASSERT_EQ(lines.size(), 2);
            EXPECT_TRUE(lines[0].endsWith("Applied SMB proxy cache tuning (deep demuxer cache + "
                                          "4MiB read buffer)"));
        }
    }
}

// An open that needs TLS options may not go on without them; any other open goes on whatever
// the engine refused.
TEST_F(EngineWritesTest, OnlyAnOpenThatNeedsTlsOptionsIsStoppedByAFailedTuning) {
    const QString https = "https://media.example.com/a.mkv";
    // The same URL is opened under both decisions below, so the decision alone accounts for the
    // different answers.
    const PlaybackTlsDecision verified{PlaybackTlsPolicy::verify, PlaybackTlsMode::verified, kCa};
    const PlaybackTlsDecision unverified{PlaybackTlsPolicy::legacyUnverified,
                                         PlaybackTlsMode::unverifiedPolicy, std::nullopt};
    for (const char* refused : {"stream-lavf-o", "demuxer-lavf-o"}) {
        // Replacing the whole map leaves one option refused per round, which shows that either of
        // the two is enough to stop the verified open.
        backend_->codes = {{refused, -7}};
        EXPECT_FALSE(runTask(writes_.applyStreamTuning(https, false, verified))) << refused;
        EXPECT_TRUE(runTask(writes_.applyStreamTuning(https, false, unverified))) << refused;
    }
    // Refusals elsewhere never stop it.
    backend_->codes = {{"cache", -7}, {"network-timeout", -1000}};
    EXPECT_TRUE(runTask(writes_.applyStreamTuning(https, false, verified)));

    channelFails_ = true;
    // Drops the lines logged by the refusals above, so the count below covers only the two opens
    // with a failed channel.
    newLines();
    EXPECT_FALSE(runTask(writes_.applyStreamTuning(https, false, verified)));
    // The exception does not leave the task. It is logged, and the answer again depends only on
    // whether TLS options were needed.
    EXPECT_TRUE(runTask(writes_.applyStreamTuning(https, false, unverified)));
    const QStringList lines = newLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("Failed to apply stream tuning: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("engine gone")) << lines[0].toStdString();
}

// The writes a pass made, as "name=value", from the index on.
QStringList writtenFrom(const test::ReplyingBackend& backend, std::size_t from) {
    QStringList list = backend.written();
    // An index equal to the number of writes gives an empty list, which is how a pass without
    // writes shows up.
    return list.mid(qsizetype(from));
}

TEST_F(EngineWritesTest, OverridesKeepTheEnginesOwnValuesAndPutThemBackWhenDropped) {
    // Three kinds of option: one whose engine value is saved and put back, one that has no saved
    // value, and one that is left out of the writes.
    overrides_.options = {{"hwdec", "no"}, {"demuxer-max-bytes", "64MiB"}, {"vo", "gpu"}};
    overrides_.rules = {"r1", "r2"};
    backend_->values = {{"hwdec", "auto-safe"}};
    runTask(writes_.applyEngineOverrides());

    // The session's textureDefault path is asked about as gpu, and only once in the pass.
    EXPECT_EQ(kinds_, std::vector<EngineVoKind>{EngineVoKind::gpu});
    // Only what is put back later is read first; "vo" is no option an override may set.
    EXPECT_EQ(backend_->reads, std::vector<QStringList>{{"hwdec"}});
    EXPECT_EQ(backend_->written(), (QStringList{"hwdec=no", "demuxer-max-bytes=64MiB"}));
    // A count of 0 on both writes means the second was sent before the first was answered, so they
    // were in flight together.
    for (const test::ReplyingBackend::Write& write : backend_->writes)
        EXPECT_EQ(write.repliesBefore, 0) << write.name.toStdString() << " waited for a reply";
    EXPECT_EQ(writes_.appliedOverrides(),
              (TextMap{{"hwdec", "no"}, {"demuxer-max-bytes", "64MiB"}}));
    EXPECT_EQ(writes_.savedEngineValues(), (TextMap{{"hwdec", "auto-safe"}}));
    QStringList lines = newLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("[INFO]")) << lines[0].toStdString();
    // Rule names are joined with "+" and the written options with spaces. An accepted pass logs a
    // single line at INFO.
    EXPECT_TRUE(lines[0].endsWith("engine_overrides r1+r2: hwdec=no demuxer-max-bytes=64MiB"))
        << lines[0].toStdString();
    // What is noted is the whole set as received, including the "vo" entry that was never written.
    EXPECT_EQ(RemoteFlagsRuntime::instance().notedOverrides(), overrides_);
    EXPECT_TRUE(RemoteFlagsRuntime::instance().refusedKeys().isEmpty());

    // Dropped: the engine's own "hwdec" comes back; the cache size is the tuning's business.
    overrides_ = {};
    const std::size_t before = backend_->writes.size();
    runTask(writes_.applyEngineOverrides());
    // The restore uses the value saved in the first pass. "demuxer-max-bytes" leaves the applied
    // map without a write of its own.
    EXPECT_EQ(writtenFrom(*backend_, before), QStringList{"hwdec=auto-safe"});
    EXPECT_TRUE(writes_.appliedOverrides().isEmpty());
    EXPECT_TRUE(writes_.savedEngineValues().isEmpty());
    lines = newLines();
    ASSERT_EQ(lines.size(), 1);
    // With no rules left, a dash takes the place of their names.
    EXPECT_TRUE(lines[0].endsWith("engine_overrides -: hwdec=auto-safe")) << lines[0].toStdString();

    // Nothing left to do: no read, no write, and the empty overrides are noted.
    runTask(writes_.applyEngineOverrides());
    EXPECT_EQ(backend_->writes.size(), before + 1);
    // Still the single read from the first pass: neither the restore nor the empty pass asks the
    // engine again.
    EXPECT_EQ(backend_->reads.size(), 1u);
    EXPECT_TRUE(newLines().isEmpty());
    EXPECT_EQ(RemoteFlagsRuntime::instance().notedOverrides(), EngineOverrides{});
}

TEST_F(EngineWritesTest, RefusedWritesAreNamedAndARefusedRestoreIsTriedAgain) {
    overrides_.options = {{"hwdec", "no"}, {"vd-lavc-threads", "2"}};
    overrides_.rules = {"r1"};
    // Both options need an engine value here, because both are to be put back later in the test.
    backend_->values = {{"hwdec", "auto"}, {"vd-lavc-threads", "0"}};
    backend_->codes = {{"vd-lavc-threads", -7}};
    runTask(writes_.applyEngineOverrides());
    QStringList lines = newLines();
    ASSERT_EQ(lines.size(), 1);
    // One refusal raises the line to WARN. The refused option is still listed among those tried
    // and is named again at the end.
    EXPECT_TRUE(lines[0].contains("[WARN]")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(
        "engine_overrides r1: hwdec=no vd-lavc-threads=2 (refused: vd-lavc-threads)"))
        << lines[0].toStdString();
    EXPECT_EQ(RemoteFlagsRuntime::instance().refusedKeys(), QStringList{"vd-lavc-threads"});

    // The restore of "hwdec" is refused: it stays overridden, with its saved value, and the
    // next pass puts it back.
    overrides_ = {};
    backend_->codes = {{"hwdec", -7}};
    std::size_t before = backend_->writes.size();
    runTask(writes_.applyEngineOverrides());
    // "vd-lavc-threads" is restored although its override was refused: a refused write does not
    // take an option out of the saved values.
    EXPECT_EQ(writtenFrom(*backend_, before), (QStringList{"hwdec=auto", "vd-lavc-threads=0"}));
    // The entry keeps the override's value "no", not the "auto" that failed to go through. As long
    // as it is here, a later pass has something to undo.
    EXPECT_EQ(writes_.appliedOverrides(), (TextMap{{"hwdec", "no"}}));
    EXPECT_EQ(writes_.savedEngineValues(), (TextMap{{"hwdec", "auto"}}));

    backend_->codes.clear();
    // Measured again, so the check sees only the third pass. It retries "hwdec" alone, since the
    // other restore was accepted.
    before = backend_->writes.size();
    runTask(writes_.applyEngineOverrides());
    EXPECT_EQ(writtenFrom(*backend_, before), QStringList{"hwdec=auto"});
    EXPECT_TRUE(writes_.appliedOverrides().isEmpty());
    EXPECT_TRUE(writes_.savedEngineValues().isEmpty());
}

TEST_F(EngineWritesTest, SimplifiedEffectsGoOnTogetherAndComeOffWithTheEnginesDefault) {
    simplify_ = true;
    runTask(writes_.applyEngineOverrides());
    // The order is the filter's mode, its pattern, its switch and then the override. None of the
    // four waits for a reply.
    EXPECT_EQ(
        backend_->written(),
        (QStringList{"sub-filter-regex-plain=no", "sub-filter-regex=" + kSimplifiedAssDropList,
                     "sub-filter-regex-enable=yes", "sub-ass-override=strip"}));
    for (const test::ReplyingBackend::Write& write : backend_->writes)
        EXPECT_EQ(write.repliesBefore, 0) << write.name.toStdString() << " waited for a reply";
    EXPECT_TRUE(writes_.effectsSimplified());
    EXPECT_TRUE(writes_.assFilterMayBeOn());
    EXPECT_EQ(published_, std::vector<bool>{true});

    simplify_ = false;
    // The value put back is the engine's default, read when the effects come off; "force" is
    // scripted here so that it can be recognised in the write.
    backend_->values = {{"option-info/sub-ass-override/default-value", "force"}};
    runTask(writes_.applyEngineOverrides());
    EXPECT_EQ(backend_->reads,
              std::vector<QStringList>{{"option-info/sub-ass-override/default-value"}});
    // Index 4 passes over the four writes that switched the effects on.
    EXPECT_EQ(writtenFrom(*backend_, 4),
              (QStringList{"sub-ass-override=force", "sub-filter-regex-enable=no"}));
    // The filter goes off only once the override is back.
    EXPECT_EQ(backend_->writes.back().repliesBefore, 5);
    EXPECT_FALSE(writes_.effectsSimplified());
    EXPECT_FALSE(writes_.assFilterMayBeOn());
    // One publication for each change, with the new state.
    EXPECT_EQ(published_, (std::vector<bool>{true, false}));
}

// codes are the scripted replies and followUps the writes expected after the first four. The three
// flags are what the writer must report once the replies are in.
struct EffectsReplyCase {
    const char* name;
    QMap<QString, int> codes;
    bool simplified;
    bool uncertain;
    QStringList followUps;
    bool filterMayBeOn;
};

TEST_F(EngineWritesTest, EffectsRepliesDecideWhatIsInForce) {
    // The override's reply decides. Refused, the effects are not in force and the filter is
    // switched off again; unanswered, they count as on but uncertain, and nothing is undone. A
    // refused filter leaves them on and is only logged.
    const std::vector<EffectsReplyCase> cases{
        {"accepted", {}, true, false, {}, true},
        {"override refused",
         {{"sub-ass-override", -4}},
         false,
         false,
         {"sub-filter-regex-enable=no"},
         false},
        {"override unanswered", {{"sub-ass-override", kMpvReplyTimedOut}}, true, true, {}, true},
        {"filter refused", {{"sub-filter-regex", -7}}, true, false, {}, true},
    };
    simplify_ = true;
    for (const EffectsReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new writer, because one that already holds the effects as on would not
        // start from the same state.
        EngineWrites writes{session(), subAssChain_};
        backend_->writes.clear();
        backend_->codes = c.codes;
        // Called only to move the log mark, so the check below sees this case's lines alone.
        newLines("[SubtitleEffects]");
        runTask(writes.applyEngineOverrides());
        EXPECT_EQ(writtenFrom(*backend_, 4), c.followUps);
        EXPECT_EQ(writes.effectsSimplified(), c.simplified);
        EXPECT_EQ(writes.assOverrideUncertain(), c.uncertain);
        EXPECT_EQ(writes.assFilterMayBeOn(), c.filterMayBeOn);
        const QStringList effects = newLines("[SubtitleEffects]");
        if (c.codes.contains("sub-filter-regex")) {
            ASSERT_EQ(effects.size(), 1);
            EXPECT_TRUE(
                effects[0].endsWith("simplified-effects filter not written: sub-filter-regex"))
                << effects[0].toStdString();
        } else {
            EXPECT_TRUE(effects.isEmpty()) << effects.join('\n').toStdString();
        }
    }
}

TEST_F(EngineWritesTest, PassWaitsForTheSubAssChainAndAFailedOneChangesNothing) {
    simplify_ = true;
    // Kept in an optional so that reset() can release the lock in the middle of the test.
    std::optional<AsyncMutex::Lease> held = runTask(subAssChain_.lock());
    const SharedFuture<void> pass = test::startTask(writes_.applyEngineOverrides());
    // The condition never holds, so the loop runs for the whole 50 ms and gives the pass time to
    // write if it did not wait for the lock.
    test::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(backend_->writes.empty());
    held.reset();
    EXPECT_TRUE(test::processEventsUntil([&] { return pass.isFinished(); }));
    EXPECT_EQ(backend_->writes.size(), 4u);

    // A second writer, because writes_ already has the effects on and could not show that a failed
    // pass leaves them off.
    EngineWrites failing{session(), subAssChain_};
    channelFails_ = true;
    newLines();
    runTask(failing.applyEngineOverrides());
    const QStringList lines = newLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("engine_overrides not applied: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("engine gone")) << lines[0].toStdString();
    EXPECT_FALSE(failing.effectsSimplified());
    EXPECT_FALSE(failing.assFilterMayBeOn());
    // The only entry comes from the first writer's pass; the failed one published nothing.
    EXPECT_EQ(published_, std::vector<bool>{true});
}

TEST(AudioTrackSwitch, IsOffAsUnsupportedAndNotedOnlyWhenSomethingElseTurnedItOff) {
    EXPECT_EQ(AoAudiotrackSwitch::decide(), (FlagDecision{false, FlagReason::unsupported, {}}));
    struct Case {
        std::optional<FlagDecision> decision;
        QString note;
    };
    // A note needs a decision that is off for a reason other than unsupported. The rule follows in
    // brackets for remote_block, as in "remote_block(r7)", but user_off drops the same "r7".
    const std::vector<Case> cases{
        {std::nullopt, ""},
        {FlagDecision{true, FlagReason::remoteOn, "r1"}, ""},
        {FlagDecision{false, FlagReason::unsupported, {}}, ""},
        {FlagDecision{false, FlagReason::remoteBlock, "r7"}, "audiotrack off:remote_block(r7)"},
        {FlagDecision{false, FlagReason::remoteHard, ""}, "audiotrack off:remote_hard"},
        {FlagDecision{false, FlagReason::userOff, "r7"}, "audiotrack off:user_off"},
        {FlagDecision{false, FlagReason::selfHeal, {}}, "audiotrack off:self_heal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(aoSwitchHudNote(c.decision), c.note)
            << (c.decision ? c.decision->toString().toStdString() : "none");
    }
    // The separator appears only when both parts have text; otherwise the part that has some
    // stands alone, or the result is empty.
    EXPECT_EQ(hudAudioOutWithSwitch("pulse", "audiotrack off:user_off"),
              "pulse \u00b7 audiotrack off:user_off");
    EXPECT_EQ(hudAudioOutWithSwitch("pulse", ""), "pulse");
    EXPECT_EQ(hudAudioOutWithSwitch("", "audiotrack off:user_off"), "audiotrack off:user_off");
    EXPECT_EQ(hudAudioOutWithSwitch("", ""), "");
}

} // namespace
} // namespace kestro
