// The session over the real libmpv, with its video output in a window under Xvfb, playing
// clips made by ffmpeg.
#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "domain/capabilities/streamable.h"
#include "domain/player/player_notifier.h"
#include "domain/player/session_fixture.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "domain/sources/registry/source_registry.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/ed25519_signer.h"
#include "support/fake_media_server.h"
#include "support/loopback_http_server.h"
#include "support/media_server_sources.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"
#include "support/video_plugin_registration.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/state/scoped_instance.h"
#include "toolkit/texture_item.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Runs each test against one real player: SetUp builds it and wires its signals into the counters
// below, and TearDown waits until its core is gone, so no core carries over into the next test.
// Tests read the results from session->state(), from the counters and from the log lines written
// since SetUp.
class PlayerSessionEngineTest : public TempDirTest {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    // Runs once, before the first SetUp of the suite, because the window and the player built
    // there rely on the engine being initialised and the QML types being registered.
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        TextureItem::registerQmlType();
        registerVideoPluginOnce();
    }

    // The order matters: the log is marked before the session exists, so that its first lines
    // count too, and the window is up before the session that draws in it. A failed window check
    // returns early and leaves session null, which TearDown allows for.
    void SetUp() override {
        TempDirTest::SetUp();
        logMark_ = SessionLog::instance().mark();
        ASSERT_TRUE(window.show());
        session = std::make_unique<PlayerNotifier>(PlayerSessionSetup{});
        auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
        // Properties are set only after the engine reports that it is initialised.
        runTask(native.initialized().wait());
        // mpv's null audio output drops the sound but keeps its timing, so clips run at their real
        // speed on a machine without a sound device.
        runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        // Both kinds of ending raise the same counter, so a test that expects one ending also
        // rules out an interruption next to it.
        QObject::connect(session.get(), &PlayerNotifier::ended,
                         [this](const PlaybackEndSignal&) { ++endings; });
        QObject::connect(session.get(), &PlayerNotifier::interrupted,
                         [this](const PlaybackEndSignal&) { ++endings; });
        QObject::connect(session.get(), &PlayerNotifier::playbackError,
                         [this](const QString& line) { errors << line; });
        QObject::connect(session.get(), &PlayerNotifier::engagementChanges,
                         [this](bool engaged) { engagements.push_back(engaged); });
    }

    // The future is taken while the native player still exists, since the reference dies with the
    // session. The wait then goes past the engine's own destroy delay, with ten seconds to spare.
    // Session is null here when SetUp stopped early.
    void TearDown() override {
        if (session) {
            auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
            const SharedFuture<void> gone = native.coreDestroyed();
            session->dispose();
            session.reset();
            runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
        }
    }

    // Three seconds is long enough to see the position move and short enough to play to the end
    // within the 20 s limit of until().
    QString clip() {
        return ClipMaker(temp.path()).make(ClipPlan{.duration = 3s}, QStringLiteral("three.mkv"));
    }

    // Keeps the arguments the tests don't vary in one place: a fixed title and no TLS policy, as
    // most addresses here are local paths or plain HTTP. The caller still has to run or start the
    // returned task.
    QCoro::Task<PlayerOpenOutcome> open(const QString& url, std::optional<PlayerLease> lease) {
        return session->open(url, std::move(lease), QStringLiteral("Clip"),
                             PlaybackTlsPolicy::notApplicable);
    }

    // Searches only what was logged after this test's SetUp, so exact counts hold although the
    // process log is shared by all tests.
    QStringList logLines(const QString& needle) const {
        return SessionLog::instance().since(logMark_, needle);
    }

    // Engine events reach the session through the Qt event loop, so waiting has to keep that loop
    // turning; a plain sleep would let nothing arrive. Use it with ASSERT_TRUE where later lines
    // depend on the condition.
    static bool until(const std::function<bool()>& predicate,
                      std::chrono::milliseconds timeout = 20s) {
        return processEventsUntil(predicate, timeout);
    }

    // Declared before the session, so that on destruction the session goes first and the window it
    // draws in goes last.
    QmlWindowFixture window;
    std::unique_ptr<PlayerNotifier> session;
    int endings = 0;
    QStringList errors;
    std::vector<bool> engagements;
    qint64 logMark_ = 0;
};

// Follows one clip through its whole life in real time: the open, the known duration, the moving
// position, one end, and what the state still shows afterwards.
TEST_F(PlayerSessionEngineTest, AnOpenUnderALeasePlaysToOneEnd) {
    const QString path = clip();
    const PlayerLease lease = session->acquire();
    int ended = 0;
    // Counts completions alone, while the fixture's counter also takes interruptions. Both
    // standing at 1 means the file completed and nothing else was reported.
    QObject::connect(session.get(), &PlayerNotifier::ended,
                     [&](const PlaybackEndSignal&) { ++ended; });
    EXPECT_EQ(runTask(open(path, lease), 20s), PlayerOpenOutcome::opened);
    // The duration arrives after the open has returned, so it is polled. The container may round
    // it, hence the window of 100 ms on either side of 3 s.
    ASSERT_TRUE(until([&] { return session->state().duration > 2900ms; }));
    EXPECT_LT(session->state().duration, 3100ms);
    ASSERT_TRUE(until([&] { return session->state().position > 500ms; }));
    ASSERT_TRUE(until([&] { return ended == 1; }));
    // Gives a second end that is already queued the chance to arrive before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(endings, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(session->state().error);
    EXPECT_TRUE(session->state().isCompleted);
    // libmpv holds the last frame: the published tracks stay, and that is told once.
    ASSERT_TRUE(session->tracks()->tracks());
    EXPECT_FALSE(session->tracks()->tracks()->video.empty());
    // The log line may come later than the end signal, so it is waited for; after one more turn of
    // the event loop the count is read again to catch a repeat.
    EXPECT_TRUE(until([&] { return logLines("(keep-open end of file)").size() == 1; }, 5s));
    QCoreApplication::processEvents();
    EXPECT_EQ(logLines("(keep-open end of file)").size(), 1);
    EXPECT_EQ(session->state().currentMediaUrl, path);
    // The clip plan asks for no size, so this width comes from the clip maker and shows that the
    // engine reported the real video stream.
    EXPECT_EQ(session->state().videoWidth, 320);
}

// Checks three ways an open can lose, each against the real engine: to a later open under the same
// lease, to a newer lease, and to the address check.
TEST_F(PlayerSessionEngineTest, OpensInARowStaleLeasesAndRefusedAddresses) {
    const QString path = clip();
    const QString second =
        ClipMaker(temp.path()).make(ClipPlan{.duration = 3s}, QStringLiteral("other.mkv"));
    const PlayerLease lease = session->acquire();
    // Both tasks start before either is awaited, so the second open arrives while the first is
    // under way. They share a lease, which leaves the later call as the only reason for the first
    // to be superseded.
    const SharedFuture<PlayerOpenOutcome> first = startTask(open(path, lease));
    const SharedFuture<PlayerOpenOutcome> next = startTask(open(second, lease));
    ASSERT_TRUE(until([&] { return first.isFinished() && next.isFinished(); }));
    EXPECT_EQ(runTask(first.wait()), PlayerOpenOutcome::superseded);
    EXPECT_EQ(runTask(next.wait()), PlayerOpenOutcome::opened);
    EXPECT_EQ(session->state().currentMediaUrl, second);
    ASSERT_TRUE(until([&] { return session->state().duration > 2900ms; }));

    // A stale lease changes nothing.
    const PlayerLease newer = session->acquire();
    // Acquiring also stops what the old holder had loaded, and that stop ends later, so the
    // cleared address is waited for before the next open.
    ASSERT_TRUE(until([&] { return !session->state().currentMediaUrl; }));
    EXPECT_EQ(runTask(open(path, newer), 20s), PlayerOpenOutcome::opened);
    EXPECT_EQ(runTask(open(second, lease)), PlayerOpenOutcome::superseded);
    EXPECT_EQ(session->state().currentMediaUrl, path);

    // Engine protocols that would reach local files are refused; the old media stays loaded.
    for (const QString& url : {QStringLiteral("edl://%3%/etc/passwd"),
                               QStringLiteral("av://lavfi:color=c=red:s=16x16:d=1")}) {
        EXPECT_EQ(runTask(open(url, newer)), PlayerOpenOutcome::failed) << url.toStdString();
        EXPECT_EQ(session->state().currentMediaUrl, path);
    }
    // The state alone could keep the old address after the engine had dropped the file. A seek
    // that really moves the engine proves the media is still loaded; 900 ms leaves room for where
    // the seek lands.
    runTask(session->seek(1s));
    ASSERT_TRUE(until([&] { return session->player().state().position >= 900ms; }));
    // One entry means the refused addresses were not added to the engine's playlist either.
    EXPECT_EQ(session->player().state().playlist.medias.size(), 1u);
}

// The warm-up opens and stops media of its own in the same engine, so the test first shows that
// none of this reaches the state or the signals, and then that a normal open still works in that
// engine.
TEST_F(PlayerSessionEngineTest, AFileUrlLoadsItsPathAndTheWarmUpLeavesNoTrace) {
    runTask(session->warmUp(), 20s);
    EXPECT_TRUE(logLines("warm-up open failed").isEmpty());
    EXPECT_TRUE(logLines("warm-up stop failed").isEmpty());
    // Signals still in the queue would otherwise arrive after the checks and go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(session->state().error);
    EXPECT_FALSE(session->state().currentMediaUrl);
    EXPECT_FALSE(session->state().isPlaying);
    EXPECT_EQ(endings, 0);
    EXPECT_TRUE(engagements.empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    const QString path = clip();
    const QString url = QUrl::fromLocalFile(path).toString();
    const PlayerLease lease = session->acquire();
    EXPECT_EQ(runTask(open(url, lease), 20s), PlayerOpenOutcome::opened);
    // The state keeps the address exactly as the caller gave it, although the engine was handed
    // the plain path; the log line below shows the conversion.
    EXPECT_EQ(session->state().currentMediaUrl, url);
    ASSERT_TRUE(until([&] { return session->state().duration > 2900ms; }));
    EXPECT_EQ(logLines("Converted file URI to path: " + path).size(), 1);
}

TEST_F(PlayerSessionEngineTest, TheOpenLineMasksTokens) {
    const PlayerLease lease = session->acquire();
    // Nothing listens there: the open fails in the engine, after the line was written.
    const QString url = QStringLiteral("http://127.0.0.1:9/video.mkv?api_key=sekret123&x=1");
    // Whether the failed open returns or throws is of no interest here; only the line logged on
    // the way in is checked.
    try {
        runTask(open(url, lease), 20s);
    } catch (...) {
    }
    const QStringList lines = logLines("open() called with url: ");
    // Has to be an ASSERT, because the next line reads the first entry.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].contains("sekret123")) << lines[0].toStdString();
}

// A media server's item through the adapter the source registry makes: its handle's stream
// plays from the server with Range requests, the engine finds the streams and chapters the
// handle names, and a token revoked since the handle was made fails the open.
TEST_F(PlayerSessionEngineTest, AMediaServerItemPlaysFromItsStreamAsItsHandleSays) {
    // Two audio languages, a subtitle and three chapters give the handle and the engine something
    // to disagree about. The video takes stream 0, so the audio tracks sit at 1 and 2.
    const QString path = ClipMaker(temp.path())
                             .make(ClipPlan{.duration = 6s,
                                            .audio = {QStringLiteral("eng"), QStringLiteral("Main")},
                                            .extraAudioTracks = {{QStringLiteral("fre"),
                                                                  QStringLiteral("Commentary")}},
                                            .subtitle = ClipSubtitle{},
                                            .chapters = {{0ms, QStringLiteral("Candles")},
                                                         {2s, QStringLiteral("Cake")},
                                                         {4s, QStringLiteral("Gifts")}}},
                                   QStringLiteral("birthday.mkv"));
    FakeMediaServer server(MediaServerKind::Jellyfin);
    server.serveClip("video-1", path);
    // The adapter for the source is made by the registry, so the registry is filled first.
    SourceRegistry::instance().bootstrap();
    const MediaSource source = mediaServerSource(server);
    const std::shared_ptr<SourceAdapter> adapter =
        SourceRegistry::instance().createAdapter(source, AdapterContext{});
    // Playback is an optional ability of an adapter, found by a cast; null would mean that this
    // source can't stream.
    auto* streamable = dynamic_cast<Streamable*>(adapter.get());
    ASSERT_TRUE(streamable);
    MediaItem item;
    item.id = QStringLiteral("video-1");
    const PlaybackHandle handle = runTask(streamable->getPlaybackHandle(item));
    ASSERT_TRUE(handle.url.startsWith(server.baseUrl() + "/Videos/video-1/stream?"))
        << handle.url.toStdString();

    const PlayerLease lease = session->acquire();
    EXPECT_EQ(runTask(open(handle.url, lease), 20s), PlayerOpenOutcome::opened);
    // Waiting past two seconds shows that data keeps coming and is decoded, not merely that the
    // open was accepted.
    ASSERT_TRUE(until([&] { return session->state().position > 2s; }));
    EXPECT_FALSE(session->state().error);
    // One request with a Range header is enough, but each request for the stream has to carry the
    // source's token.
    bool ranged = false;
    for (const MediaServerRequest& request : server.journalOf("/Videos/video-1/stream")) {
        ranged = ranged || request.hasHeader("Range");
        EXPECT_EQ(request.token, source.config.at("accessToken").get<std::string>());
    }
    EXPECT_TRUE(ranged);

    // The engine's streams by their index in the file, and its chapters' starts.
    auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
    const auto property = [&](const QString& name) { return runTask(native.getProperty(name)); };
    std::vector<int> audio;
    std::vector<int> subtitles;
    const int tracks = property(QStringLiteral("track-list/count")).toInt();
    // Positions in mpv's track list are its own, so the stream index in the file is read from
    // ff-index. That is the number the handle uses, which makes the two lists comparable. Tracks
    // that are neither audio nor subtitles are skipped.
    for (int i = 0; i < tracks; ++i) {
        const QString type = property(QStringLiteral("track-list/%1/type").arg(i));
        const int index = property(QStringLiteral("track-list/%1/ff-index").arg(i)).toInt();
        if (type == QStringLiteral("audio"))
            audio.push_back(index);
        else if (type == QStringLiteral("sub"))
            subtitles.push_back(index);
    }
    std::vector<int> handleAudio;
    for (const MediaAudioTrack& track : handle.audioTracks)
        handleAudio.push_back(track.streamIndex);
    std::vector<int> handleSubtitles;
    // A real stream index isn't negative, so a subtitle without an index becomes -1 and makes the
    // comparison below fail instead of passing unseen.
    for (const MediaSubtitleTrack& track : handle.subtitleTracks)
        handleSubtitles.push_back(track.ffIndex.value_or(-1));
    EXPECT_EQ(audio, handleAudio);
    EXPECT_EQ(subtitles, handleSubtitles);
    EXPECT_EQ(handleAudio, (std::vector<int>{1, 2}));
    std::vector<std::chrono::milliseconds> chapters;
    const int chapterCount = property(QStringLiteral("chapter-list/count")).toInt();
    // mpv gives chapter times as seconds in a double. Rounding after the multiplication keeps a
    // value such as 3.9999999 at 4000 ms, where truncation would give 3999.
    for (int i = 0; i < chapterCount; ++i)
        chapters.emplace_back(std::lround(
            property(QStringLiteral("chapter-list/%1/time").arg(i)).toDouble() * 1000));
    std::vector<std::chrono::milliseconds> markers;
    for (const MediaMarker& marker : handle.markers)
        markers.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(marker.position));
    EXPECT_EQ(chapters, markers);
    // Compared with the literal plan as well, since two empty lists would also be equal to each
    // other.
    EXPECT_EQ(markers, (std::vector<std::chrono::milliseconds>{0ms, 2s, 4s}));

    // The open is taken, and the server's refusal ends the file with an error.
    server.revokeAll();
    // The handle is the one made before the revocation, so its address still holds the old token.
    const PlayerLease again = session->acquire();
    try {
        runTask(open(handle.url, again), 20s);
    } catch (...) {
    }
    EXPECT_TRUE(until([&] { return session->state().error.has_value(); }));
    // The last stream request was recorded without a valid token, which ties the error to the
    // refusal and not to some other failure.
    EXPECT_TRUE(server.journalOf("/Videos/video-1/stream").back().token.empty());
}

// A signed flag document served on loopback, in force after a forced check, reaching a real
// engine: the audio focus gate blocked remotely, the demuxer cache set by the overrides.
TEST(RemoteFlagsEngineTest, ASignedDocumentTurnsTheGateOffAndSetsTheEngine) {
    velune::Velune::ensureInitialized();
    // The process log lives in the binary's own folder, not in this test's.
    SessionLog::instance().mark();
    const TempDir temp;
    // Declared after the temporary folder, so it is destroyed before the folder it points to.
    const XdgEnvGuard xdg{temp.path()};
    const Ed25519Signer signer;
    LoopbackHttpServer server;
    using Json = nlohmann::ordered_json;
    // Kept as one string because the signature covers exact bytes: the same text is served and
    // signed, and dumping the JSON a second time elsewhere would risk a difference.
    const std::string document =
        Json{{"schema", 1}, {"target", "v1/linux"}, {"rev", 3},
             {"flags",
              Json{{"audio_focus_gate",
                    Json{{"rules", Json::array({Json{{"id", "r1"}, {"action", "block"}, {"severity", "hard"},
                                                     {"category", "crash_loop"}}})}}},
                   {"engine_overrides",
                    Json{{"rules", Json::array({Json{{"id", "r2"}, {"action", "set"},
                                                     {"set", Json{{"demuxer-max-bytes", "64MiB"}}}}})}}}}}}
            .dump();
    server.route("GET", "/flags.json", HttpReply::bytes(document, "application/json"));
    server.route("GET", "/flags.json.sig",
                 HttpReply::text(signer.signatureFile(QByteArray::fromStdString(document)).toStdString()));
    const std::unique_ptr<PreferencesStore> store = runTask(PreferencesStore::open(temp.filePath("prefs.json")));
    HttpClientOptions options;
    options.receiveTimeout = 2s;
    options.followRedirects = false;
    // The signer's public key is the only key the client is given, so the document counts only if
    // the signature served beside it matches.
    RemoteFlagsConfig config{{RemoteFlagsChannel::v1, RemoteFlagsPlatformFile::linux},
                             server.url(QStringLiteral("/flags.json")),
                             server.url(QStringLiteral("/flags.json.sig")),
                             {*parseTrustedKey("primary", signer.publicKeyBase64())}};
    // Installed as the shared instance for the rest of the test, ahead of the session that
    // consults it. It is declared before the session and so outlives it.
    ScopedInstance<RemoteFlagsRuntime> runtime{RemoteFlagsRuntime(
        std::make_unique<RemoteFlagsClient>(
            config, SharedPrefsRemoteFlagsCache(SharedFuture<PreferencesStore*>::ready(store.get())),
            std::make_unique<HttpClient>(options)),
        []() -> QCoro::Task<std::optional<remote_flags::DeviceFacts>> {
            co_return remote_flags::deviceFactsFrom(12, "v0.35.1", "12");
        })};
    // Forced, and awaited here, so the rules are already in force when the engine is created
    // below. The ASSERT stops the test if the document was not accepted.
    ASSERT_EQ(runTask(runtime->check(true)), RemoteFlagsOutcome::updated);

    // The desktop refuses the audio focus; the remotely blocked gate lets the clip play anyway.
    const auto audio = std::make_shared<RecordingAudioSession>();
    audio->answer = AudioFocusResult::refused;
    PlayerSessionSetup setup;
    // There is no window in this test, so the engine runs without a video controller.
    setup.engine.makeVideoController = {};
    setup.audioSession = audio;
    auto session = std::make_unique<PlayerNotifier>(std::move(setup));
    auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
    runTask(native.initialized().wait());
    runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    const QString clip = ClipMaker(temp.path()).make(ClipPlan{.duration = 2s}, QStringLiteral("two.mkv"));
    EXPECT_EQ(runTask(session->open(clip, session->acquire(), QStringLiteral("Clip"), PlaybackTlsPolicy::notApplicable), 20s),
              PlayerOpenOutcome::opened);
    // Focus was still asked for, so the clip opened in spite of the refusal and not because nobody
    // asked.
    EXPECT_GE(audio->focusRequests, 1);
    EXPECT_EQ(runtime->decisionOf(RemoteFlag::audioFocusGate),
              (FlagDecision{false, FlagReason::remoteHard, QStringLiteral("r1")}));
    // The override is written as 64MiB and mpv reads it back in bytes: 64 × 1024 × 1024 =
    // 67108864.
    EXPECT_EQ(runTask(native.getProperty(QStringLiteral("demuxer-max-bytes"))), QStringLiteral("67108864"));
    const QString hud = runtime->hudLine();
    EXPECT_TRUE(hud.contains(QStringLiteral("audio_focus_gate off:remote_hard(r1)"))) << hud.toStdString();
    EXPECT_TRUE(hud.contains(QStringLiteral("overrides r2"))) << hud.toStdString();

    // Same order as the fixture's TearDown: take the future, dispose, drop the session, then wait
    // for the core to go. The flags runtime is still installed all this while.
    const SharedFuture<void> gone = native.coreDestroyed();
    session->dispose();
    session.reset();
    runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
}

} // namespace
} // namespace kestro::test
