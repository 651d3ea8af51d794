/*
 * Runs the player page's controller, alone or under its view, against a scripted session and
 * scripted time, and checks what reaches the engine, the history, the media server and the viewer.
 * A test fills in the fixture's members, then openPage hands them to the page as services,
 * attaches it and runs the queued coroutines; after that, publish feeds player states and tick
 * moves the timers. Some tests put real parts behind the page, such as registry adapters over a
 * loopback server, a database file or a folder of subtitles. The page works through pointers to
 * these parts, so it has to go before they do.
 */
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_store.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "presentation/pages/player/player_page_texts.h"
#include "support/fake_comment_server.h"
#include "data/database/app_database.h"
#include "data/models/local_config.h"
#include "data/models/webdav_config.h"
#include "data/database/daos/pending_report_dao.h"
#include "domain/sync/pending_report_service.h"
#include "domain/audio_session/audio_session_controller.h"
#include "domain/capabilities/streamable.h"
#include "domain/download/download_manager.h"
#include "domain/player/play_queue_manager.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "presentation/pages/player/player_page_view.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "presentation/pages/player/recording_subtitle_choice.h"
#include "presentation/pages/player/scripted_player_session.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/clock.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using test::RecordingSubtitleChoice;

// A media server that takes every report at once, for rows that are not about the reports:
// the page's exit work then never waits on the network. What the reports carry is checked
// against the fake server below.
class ReportTakingServer : public test::UnscriptedMediaServerAdapter {
public:
    QCoro::Task<> reportPlaybackStart(MediaItem, std::optional<PlaybackSession>, microseconds,
                                      bool) override {
        co_return;
    }
    QCoro::Task<> reportPlaybackStop(MediaItem, std::optional<microseconds>,
                                     std::optional<PlaybackSession>) override {
        co_return;
    }
    bool positionlessStopIsExact() const override { return false; }
    QCoro::Task<std::optional<PlaybackProgress>> getProgress(MediaItem) override {
        // An empty answer at once, so the resume decision neither waits for the network nor gets a
        // server position to compare with the history entry.
        co_return std::nullopt;
    }
    QCoro::Task<bool> syncProgress(MediaItem, microseconds, std::optional<microseconds>,
                                   std::optional<PlaybackSession>, bool) override {
        co_return true;
    }
    QCoro::Task<bool> pushRecordedProgress(QString, Timestamp, microseconds) override {
        co_return true;
    }
};

// Sources whose adapters exist; only those in `stored` are found as sources, so TLS and
// credentials answer plainly.
class PageSources : public test::AdapterMapSourceManager {
public:
    // Separate from the inherited `adapters`: a test may give an id an adapter and leave it out
    // here, and then the lookup by id finds no source although the adapter works. The sidecar
    // tests use both under the id "dav", with a WebDAV source here and a local folder adapter
    // there.
    std::map<QString, MediaSource> stored;
    QCoro::Task<std::optional<MediaSource>> getSource(QString id) override {
        const auto found = stored.find(id);
        if (found == stored.end())
            co_return std::nullopt;
        MediaSource source = found->second;
        co_return source;
    }
    QCoro::Task<std::optional<CredentialStatus>> credentialProblemOf(QString, bool) override {
        co_return std::nullopt;
    }
};

// The desktop's media session, recorded: what it was shown and offered, and its release.
class RecordingAudioSession final : public AudioSessionController {
public:
    class Lease final : public AudioSessionLease {
    public:
        // The lease writes into its owner's event list by reference, so opens, updates and the
        // release of one session land in a single ordered list. The recording session therefore
        // has to outlive the leases it hands out.
        explicit Lease(QStringList& events) : events_(events) {}
        void update(const std::optional<AudioSessionMetadata>& metadata,
                    const std::optional<AudioSessionActions>& actions) override {
            // A missing part leaves nothing behind, not even its space: a title alone is recorded
            // as "update Episode 2", actions alone as "update AudioSessionActions(...)". Both
            // texts go into one arg call, so a percent sign in a title is not taken for a
            // placeholder.
            events_ << QStringLiteral("update%1%2")
                           .arg(metadata ? " " + metadata->title : QString(),
                                actions ? " " + actions->toString() : QString());
        }
        void release() override { events_ << QStringLiteral("release"); }
        MediaCommandStream& commands() override { return stream; }
        MediaCommandStream stream;

    private:
        QStringList& events_;
    };

    QCoro::Task<AudioFocusResult> requestFocus() override { co_return AudioFocusResult::granted; }
    std::shared_ptr<AudioSessionLease> openSession(const AudioSessionMetadata& metadata,
                                                   const AudioSessionActions& actions) override {
        events << QStringLiteral("open %1 %2").arg(metadata.title, actions.toString());
        lease = std::make_shared<Lease>(events);
        return lease;
    }
    void updateTransport(const AudioSessionTransport&) override {}
    // Plays the desktop's part by issuing a command as the user through the newest lease. It
    // dereferences that lease, so a page must have opened a session before this is called.
    void command(MediaCommandKind kind) {
        emit lease->stream.commandIssued(
            MediaCommand{kind, MediaCommandSource::platformSession, MediaCommandReason::user});
    }

    QStringList events;
    // Held here as well as by the page, so the command stream still exists after the page let go
    // of its lease. That is what lets a test send a command to a page that has already closed and
    // check that nothing happens.
    std::shared_ptr<Lease> lease;
};

// Finished downloads by source id and path; the page asks for their files.
class FinishedDownloads : public DownloadManager {
public:
    DownloadManagerState state() const override { return current; }
    QCoro::Task<std::optional<DownloadItem>> addDownload(DownloadRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> getLocalPath(QString sourceId, QString path) override {
        // Source id and path are joined with a colon, as in "src:/show/e1.mkv", and the same text
        // is the key into `files`. The question is noted before the lookup, so one that finds
        // nothing shows up in `asked` too.
        asked << sourceId + u':' + path;
        const auto found = files.find(sourceId + u':' + path);
        if (found == files.end())
            co_return std::nullopt;
        QString file = found->second;
        co_return file;
    }

    DownloadManagerState current;
    std::map<QString, QString> files;
    QStringList asked;
};

class PlayerPageTest : public ::testing::Test {
protected:
    // The tests compare viewer texts such as "Skipped 2 watched episodes" and "5 comments" word
    // for word, so the locale is fixed before a page can produce one.
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    // The page's last work runs before the fakes it uses go.
    void TearDown() override {
        page.reset();
        settle();
    }

    // The declaration order matters. `timers` is built on `clock`, and `exitRequest` takes its
    // timer starter from `timers`, so each has to stand after what it uses. `page` comes last,
    // which means it would also be destroyed first if a test ended with it still set.
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    test::ScriptedPlayerSession session;
    PlayQueueManager queue;
    std::vector<int> quits;
    AppExitRequest exitRequest{timers.starter(), [this](int code) { quits.push_back(code); }};
    PageSources sources;
    std::vector<HistoryPlayback> historyWrites;
    std::optional<HistoryItem> historyEntry;
    // When set, a thumbnail save stops on this future after its title went into `thumbnailAsks`
    // and before its size goes into `thumbnails`. The two lists thus tell a save that was asked
    // for from one that finished, and a test can hold the exit work open for as long as it needs.
    std::optional<SharedFuture<void>> heldThumbnail;
    QStringList thumbnails;
    Notifier<SubtitleState>* subtitles = nullptr;
    std::optional<QString> thumbnailFile;
    // The background queue's headless still; none without one.
    std::function<StillSource(std::optional<QString>, QString, QString, std::chrono::milliseconds)>
        headlessStill;
    QStringList thumbnailAsks;
    SkipController skips;
    // The page gets a function that reads this member, not a copy, so a test can change a setting
    // during playback and the next question sees it. The automatic skip tests turn their settings
    // on this way. `thumbnailFile` is read live in the same manner.
    AppSettings settings;
    // This and the other service pointers below are null unless a test sets them, and openPage
    // reads them at the moment it is called. A test has to set one before opening; a later change
    // reaches the next page and not the one already open.
    PendingReportService* pendingReports = nullptr;
    PlayerSubtitleChoice* subtitleChoice = nullptr;
    TVFocusManager* focus = nullptr;
    AudioSessionController* audioController = nullptr;
    StreamingSidecarLoader* sidecarLoader = nullptr;
    DownloadManager* downloads = nullptr;
    std::optional<QString> copiesBase;
    DanmakuNotifier* danmaku = nullptr;
    DanmakuEnabledNotifier* commentsSwitch = nullptr;
    std::unique_ptr<PlayerPageController> page;

    // An item with a source id also gets the path `/films/m.mkv`; without one both are empty. The
    // stall tests rely on the second form: with no source to ask, a recovery attempt skips the
    // re-open, and what remains to be seen is the ladder of waits.
    static PlayerMediaItem remoteItem(std::optional<QString> sourceId = std::nullopt,
                                      std::optional<PlaybackHandle> handle = std::nullopt) {
        PlayerMediaItem::Extras extras;
        extras.playbackHandle = std::move(handle);
        return PlayerMediaItem(QStringLiteral("http://127.0.0.2/films/m.mkv"),
                               QStringLiteral("Movie"), sourceId,
                               sourceId ? std::optional(QStringLiteral("/films/m.mkv")) : std::nullopt,
                               extras);
    }

    // `beforeAttach` runs once the services are set, as a view binding before the first frame.
    static PlayerMediaItem episode(int n, bool watched = false) {
        // The number goes into the URL, the path and the title, so a test can name the item it
        // means by whichever of them it sees: episode(2) is "Episode 2" at /show/e2.mkv of the
        // source "src".
        PlayerMediaItem::Extras extras;
        extras.isWatched = watched;
        const QString path = QStringLiteral("/show/e%1.mkv").arg(n);
        return PlayerMediaItem(QStringLiteral("http://127.0.0.2") + path,
                               QStringLiteral("Episode %1").arg(n), QStringLiteral("src"), path,
                               extras);
    }
    // A queue of episodes playing the first; the page opened on it and playing at `at`.
    void playQueue(std::vector<PlayerMediaItem> items, microseconds at = 12s) {
        session.screenshotBytes = QByteArray(100, 'j');
        // Copied before the vector is moved into the queue, because after the move `items` no
        // longer holds the first episode that openPage needs. The page and the queue have to start
        // on the same item for a later move to next or previous to make sense.
        const PlayerMediaItem first = items.front();
        queue.setQueue(std::move(items), 0);
        openPage(first);
        startPlaying(at);
    }

    void openPage(PlayerMediaItem item, bool withSources = false,
                  const std::function<void()>& beforeAttach = {}) {
        // A second call within one test replaces the page. The new controller is built first, then
        // the old one is destroyed by the assignment, before the new one has its services.
        // Whatever exit work the old page leaves behind runs in the settle below, so a test that
        // counts calls clears its lists after opening, not before.
        page = std::make_unique<PlayerPageController>();
        PlayerPageServices services;
        services.session = &session;
        services.queue = &queue;
        services.timers = timers.starter();
        services.exitRequest = &exitRequest;
        services.reportOpenResult = [](PlaybackOpenResultEvent) -> QCoro::Task<> { co_return; };
        if (withSources)
            services.sources = &sources;
        services.pendingReports = pendingReports;
        services.subtitleChoice = subtitleChoice;
        services.history = PlaybackHistoryAccess{
            [this](HistoryPlayback playback) -> QCoro::Task<> {
                historyWrites.push_back(std::move(playback));
                co_return;
            },
            [this](QString, QString) -> QCoro::Task<std::optional<HistoryItem>> {
                co_return historyEntry;
            }};
        services.thumbnails = PlaybackThumbnails{
            [this](QString, QString, QString title, QByteArray bytes) -> QCoro::Task<std::optional<QString>> {
                thumbnailAsks << title;
                if (heldThumbnail)
                    co_await *heldThumbnail;
                thumbnails << QStringLiteral("thumb %1").arg(bytes.size());
                co_return QStringLiteral("/thumb.jpg");
            },
            [this](QString, QString, QByteArray) -> QCoro::Task<std::optional<QString>> {
                thumbnails << QStringLiteral("hero");
                co_return QStringLiteral("/hero.jpg");
            },
            [this](QString, QString) { return thumbnailFile; }, headlessStill};
        services.skips = &skips;
        services.settings = [this] { return settings; };
        services.subtitles = subtitles;
        services.focusManager = focus;
        services.audioSession = audioController;
        services.sidecarLoader = sidecarLoader;
        services.sidecarCopiesBase = copiesBase;
        services.downloads = downloads;
        services.danmaku = danmaku;
        services.commentsSwitch = commentsSwitch;
        page->setServices(std::move(services));
        // The item follows the services, and attach comes last because it starts the open. A view
        // bound in `beforeAttach` therefore finds a complete page that has not asked the session
        // for anything yet, and its size is known when the first layout is pushed.
        page->setItem(std::move(item));
        if (beforeAttach)
            beforeAttach();
        page->attach();
        settle();
    }
    // Lets queued coroutine steps run.
    void settle() {
        // One turn of the event loop is often not enough, since a resumed coroutine may queue the
        // next step for a later turn; six turns cover the chains in these tests. The sleep is of
        // zero length and in real time, so the scripted clock stands still. Work that waits for a
        // socket or a file needs processEventsUntil instead.
        for (int i = 0; i < 6; ++i)
            test::runTask(QCoro::sleepFor(0ms));
    }
    void publish(microseconds position, bool playing, bool buffering,
                 microseconds duration = 600s) {
        // Starts from the session's last state, so fields a test set earlier, such as the playback
        // speed or the texture canvas, survive the change of position.
        PlayerState next = session.playerState;
        next.position = position;
        next.duration = duration;
        next.isPlaying = playing;
        next.isBuffering = buffering;
        // The state names the file opened last, which ties it to the current item. A test about a
        // late state of an earlier file has to set the URL itself, as the one on moves during a
        // switch does.
        next.currentMediaUrl = session.opens.empty() ? std::nullopt
                                                     : std::optional(session.opens.back().url);
        session.publish(next);
        settle();
    }
    // Opened and playing: the start signal, then a played position.
    void startPlaying(microseconds position = 12s) {
        // Two states a second apart show a playhead that moves and not one that merely stands at a
        // position. The playhead is left one second after the argument: startPlaying(20s) ends at
        // 21 s, which is why later checks expect 21,000 ms or, after startPlaying(40s), a history
        // position of 41 s.
        publish(position, true, false);
        publish(position + 1s, true, false);
        settle();
    }
    void startBuffering(microseconds position = 30s) {
        // The state is published before the signal, so a listener that reacts to the signal finds
        // a session that already says it is buffering. `isPlaying` stays true: this is a stall in
        // running playback, not a pause.
        publish(position, true, true);
        emit session.bufferingChanges(true);
        settle();
    }
    void tick(std::chrono::milliseconds by) {
        // Moves scripted time and fires what falls due, then gives the coroutines those timers
        // resumed a chance to run. Checks placed right after a tick would otherwise read the page
        // from before the timer's effect.
        timers.advance(by);
        settle();
    }
};

TEST_F(PlayerPageTest, AStallIsActedOnAtTheFifthTickNotBefore) {
    openPage(remoteItem());
    startPlaying();
    ASSERT_EQ(page->openPhase(), PlayerOpenPhase::started);
    startBuffering();
    // Four of the five ticks pass without an attempt, and the one second after them brings it.
    // Checking both sides pins the moment: a watchdog that acted a tick early would fail the first
    // pair of checks, one that acted a tick late the second.
    tick(4s);
    EXPECT_EQ(page->run().recovery.recoveryAttempts, 0);
    EXPECT_EQ(page->recoveryPhaseName(), "none");
    tick(1s);
    // Without a source the attempt is skipped, and the ladder waits its first round.
    EXPECT_EQ(page->run().recovery.recoveryAttempts, 1);
    EXPECT_EQ(page->recoveryPhaseName(), "waiting");
    EXPECT_EQ(page->retryCountdown(), 5);
}

TEST_F(PlayerPageTest, GrowingBufferAndTheTwentySecondGracesHoldTheWatchdogBack) {
    openPage(remoteItem());
    startPlaying();
    startBuffering();
    tick(3s);
    // Six seconds of stall go by here, more than the five that normally start an attempt. The
    // buffer grew after the third, though, so at the second check the watchdog has counted three
    // seconds without growth.
    PlayerState grown = session.playerState;
    grown.buffer = 40s;
    session.publish(grown);
    tick(3s);
    EXPECT_EQ(page->run().recovery.recoveryAttempts, 0) << "the buffer grew 3 s ago";

    // Within 20 s of a track switch mpv re-reads its cache: the watchdog keeps ticking.
    session.trackSwitchAt = clock.monotonic();
    tick(15s);
    EXPECT_EQ(page->run().recovery.recoveryAttempts, 0);
    tick(5s);
    EXPECT_EQ(page->run().recovery.recoveryAttempts, 1);

    // And within 20 s after a recovery reopened the stream.
    openPage(remoteItem());
    startPlaying();
    // Written into the run state by hand, so the test needs no real recovery to get a grace
    // period. The page is new, hence the attempts count from 0 again: 19 s leave them there and
    // the twentieth second makes it 1.
    page->run().recovery.recoveryGraceUntil = clock.monotonic() + 20s;
    startBuffering();
    tick(19s);
    EXPECT_EQ(page->run().recovery.recoveryAttempts, 0);
    tick(1s);
    EXPECT_EQ(page->run().recovery.recoveryAttempts, 1);
}

TEST_F(PlayerPageTest, BackoffWaitsFiveTenTwentySecondsAndTheFourthWaitFails) {
    openPage(remoteItem());
    startPlaying();
    startBuffering();
    tick(5s);
    std::vector<int> waits;
    // The bound leaves room for one wait more than expected. If the ladder offered a fourth wait,
    // it would appear as a fourth number in `waits` and fail the comparison, while the loop still
    // ends; with the right ladder the phase stops being "waiting" after 5, 10 and 20 seconds.
    for (int round = 0; round < 4 && page->recoveryPhaseName() == "waiting"; ++round) {
        waits.push_back(page->retryCountdown());
        // The probe answers (no source to ask), the re-open is skipped, the next round waits.
        tick(std::chrono::seconds(page->retryCountdown()));
    }
    EXPECT_EQ(waits, std::vector<int>({5, 10, 20}));
    EXPECT_EQ(page->recoveryPhaseName(), "failed");
    EXPECT_EQ(page->run().recovery.recoveryRounds, 3);
    // Back from the failed view dismisses it; Retry starts the ladder again.
    EXPECT_EQ(page->handleBackNavigation(false), "");
    EXPECT_EQ(page->recoveryPhaseName(), "none");
}

TEST_F(PlayerPageTest, AResumeFloorOfTenMinutesRefusesFiveNinetySixAndReleasesAtFiveNinetySeven) {
    sources.adapters[QStringLiteral("s1")] = std::make_shared<ReportTakingServer>();
    openPage(remoteItem(QStringLiteral("s1")), true);
    startPlaying(20s);
    ASSERT_TRUE(page->run().resume.resumeSettled);
    // Opening and starting may already have written history, so the list is emptied before the
    // floor is set. What is found afterwards comes from the two published positions.
    historyWrites.clear();
    page->run().resume.resumeFloor = 600s; // a resume seek heading for 10:00

    // The floor gives way three seconds before its target: 600 s less 3 s is 597 s. At 596 s the
    // ten-second save is refused and the floor stays; at 597 s it is written and the floor is
    // dropped. The duration is 1200 s here because with the default of 600 s the target would lie
    // at the very end of the film.
    publish(596s, true, false, 1200s);
    tick(10s);
    EXPECT_TRUE(historyWrites.empty());
    EXPECT_EQ(page->run().resume.resumeFloor, microseconds(600s));

    publish(597s, true, false, 1200s);
    tick(10s);
    ASSERT_EQ(historyWrites.size(), 1u);
    EXPECT_EQ(historyWrites[0].position, 597s);
    EXPECT_EQ(page->run().resume.resumeFloor, std::nullopt);
}

// The registry's adapter over the fake server, filed under the source's id.
std::shared_ptr<SourceAdapter> playerPageRegistryAdapter(const MediaSource& source) {
    // Called by every test that needs a registry adapter, so none of them depends on an earlier
    // test having filled the registry. This rests on a repeated bootstrap being harmless, since
    // the instance is shared by the whole process.
    SourceRegistry::instance().bootstrap();
    return SourceRegistry::instance().createAdapter(source, AdapterContext{});
}

// The page's session reports as the server received them: route and body, in order.
std::vector<std::pair<std::string, nlohmann::ordered_json>> playerPageSessionReports(
    const test::FakeMediaServer& server) {
    std::vector<std::pair<std::string, nlohmann::ordered_json>> reports;
    for (const test::MediaServerRequest& request : server.journal()) {
        // `rfind` with position 0 is a prefix test, so the start, progress and stop routes all
        // match. The user data route has a user part in front and is searched for anywhere in the
        // text. The resume's GET for the item is left out, and a report without a JSON body is
        // kept as a null value so that the order stays complete.
        if (request.method == "POST" && (request.route.rfind("/Sessions/Playing", 0) == 0 ||
                                         request.route.find("/UserData") != std::string::npos))
            reports.emplace_back(request.route, request.json.value_or(nlohmann::ordered_json()));
    }
    return reports;
}

// The fake's movie-3 as the page plays it, with the handle the registry's adapter makes: a
// session on the server. The adapter goes to `sources`.
PlayerMediaItem playerPageServerMovie(test::FakeMediaServer& server,
                                      test::AdapterMapSourceManager& sources) {
    const MediaSource source = test::mediaServerSource(server);
    const std::shared_ptr<SourceAdapter> adapter = playerPageRegistryAdapter(source);
    // The adapter that makes the handle is also the one filed for the page, so the reports go out
    // through the adapter that opened the session on the server.
    sources.adapters[source.id] = adapter;
    MediaItem movie;
    movie.id = QStringLiteral("movie-3");
    PlayerMediaItem::Extras extras;
    // Asks the server at once and blocks until it answers. A test that wants the page's own
    // question to fail or wait has to script the fault after this call, or the fault would be used
    // up here. The cast is to a reference, so an adapter that cannot stream ends the test with an
    // exception instead of a null pointer.
    extras.playbackHandle =
        test::runTask(dynamic_cast<Streamable&>(*adapter).getPlaybackHandle(movie));
    return PlayerMediaItem(extras.playbackHandle->url, QStringLiteral("Movie"), source.id,
                           QStringLiteral("/movie-3"), extras);
}

TEST_F(PlayerPageTest, APositionlessStopKeepsJellyfinsPositionButGivesEmbyTheServerKnownOne) {
    using Json = nlohmann::ordered_json;
    struct Case {
        test::MediaServerKind kind;
        Json stopBody;
    };
    // A tick is 100 ns, so the 300 s the server already knows are 3,000,000,000 ticks. Emby's stop
    // sends that position back. Jellyfin's stop has no position field at all and is marked as
    // failed.
    for (const Case& c :
         {Case{test::MediaServerKind::Emby,
               Json{{"ItemId", "movie-3"}, {"PlaySessionId", "play-1"},
                    {"PositionTicks", 3'000'000'000LL}}},
          Case{test::MediaServerKind::Jellyfin,
               Json{{"ItemId", "movie-3"}, {"PlaySessionId", "play-1"}, {"Failed", true}}}}) {
        test::FakeMediaServer server(c.kind);
        const MediaSource source = test::mediaServerSource(server);
        sources.adapters[source.id] = playerPageRegistryAdapter(source);
        PlaybackHandle handle;
        handle.url = QStringLiteral("http://127.0.0.2/films/movie-3");
        handle.sessionId = QStringLiteral("play-1");
        PlayerMediaItem::Extras extras;
        extras.playbackHandle = handle;
        openPage(PlayerMediaItem(handle.url, QStringLiteral("Movie"), source.id,
                                 QStringLiteral("/movie-3"), extras),
                 true);
        // Never started: no writable reading, no trusted position, no confirmed target.
        page->run().report.serverKnownPosition = 300s;
        page->closePlayer();
        // The request travels over a real loopback socket, which scripted time does not move, so
        // the test waits in real time. The ten seconds are a limit and not a delay: the wait ends
        // as soon as the stop has been received.
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return !server.journalOf("/Sessions/Playing/Stopped").empty(); }, 10s));
        const auto stops = server.journalOf("/Sessions/Playing/Stopped");
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0].json, c.stopBody) << stops[0].body;
        // The fake server lives for one turn of the loop. The page goes and its last work runs
        // while the server can still answer; without this the page would outlast it into the next
        // case.
        page.reset();
        settle();
    }
}

// The page over the registry's adapter, the fake server and a real library file: a progress
// report the server answers with 500 is queued, and the next one it takes replays the queued
// position with the time it was recorded.
TEST_F(PlayerPageTest, AFailedProgressReportIsQueuedAndTheNextOneThatArrivesReplaysIt) {
    using Json = nlohmann::ordered_json;
    for (const test::MediaServerKind kind :
         {test::MediaServerKind::Emby, test::MediaServerKind::Jellyfin}) {
        // Each kind's report is recorded at 10:00:10.
        clock.setWallMicros(test::ScriptedClock::kDefaultWallMicros);
        test::TempDir temp;
        std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
        PendingReportDao& dao = db->pendingReportDao();
        // Writes through the same source map as the page, so a queued report is replayed by the
        // adapter that failed to deliver it, against the same fake server.
        PendingReportService queue(dao, sources);
        pendingReports = &queue;
        const auto rows = [&] { return test::runTask(dao.getAll()); };

        test::FakeMediaServer server(kind);
        const PlayerMediaItem movie = playerPageServerMovie(server, sources);
        const QString sourceId = *movie.sourceId();
        ASSERT_EQ(movie.playbackHandle()->sessionId, QStringLiteral("play-session-1"));
        // One failure and no more: the first progress report meets the 500, the second gets
        // through. That single change of fortune is what the queue needs to be filled and then
        // emptied.
        server.fault("POST", QStringLiteral("/Sessions/Playing/Progress"),
                     {.status = 500, .times = 1});
        // The resume's question for the server's position waits until the player plays.
        server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items/movie-3")),
                     {.hold = true, .times = 1});

        openPage(movie, true);
        startPlaying(20s);
        server.releaseHeld();
        // The resume asks the server for its position first; the start report follows its
        // answer, at the playhead, and lands before the first progress report is asked for.
        ASSERT_TRUE(test::processEventsUntil([&] {
            return page->run().resume.resumeSettled && !server.journalOf("/Sessions/Playing").empty();
        }, 10s));
        // The clock was set back to 10:00:00, so the first progress report is due at 10:00:10. The
        // playhead is the 21 s that startPlaying(20s) left behind, and the refused report becomes
        // a row with 21,000 ms.
        tick(10s);
        ASSERT_TRUE(test::processEventsUntil([&] { return !rows().empty(); }, 10s));
        std::vector<PendingPlaybackReportRow> queued = rows();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].sourceId, sourceId);
        EXPECT_EQ(queued[0].itemId, "movie-3");
        EXPECT_EQ(queued[0].positionMs, 21'000);
        EXPECT_TRUE(server.journalOf(server.userRoute("Ana", "/Items/movie-3/UserData")).empty())
            << "a failed report flushes nothing";

        publish(31s, true, false);
        tick(10s);
        // The page is closed once the table is empty and not sooner. This fixes the order checked
        // below, with the replayed user data ahead of the stop; the stop report would otherwise
        // race the replay.
        ASSERT_TRUE(test::processEventsUntil([&] { return rows().empty(); }, 10s));
        page->closePlayer();
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return !server.journalOf("/Sessions/Playing/Stopped").empty(); }, 10s));

        const Json session{{"ItemId", "movie-3"},
                           {"PlaySessionId", "play-session-1"},
                           {"MediaSourceId", "ms-movie-3"}};
        // Lays a report's own fields over the three that all session reports share. Objects of
        // ordered_json compare with the order of their keys, so the shared fields come first and
        // the rest follow in the order the server is expected to receive them.
        const auto withSession = [&](Json fields) {
            Json body = session;
            for (const auto& [key, value] : fields.items())
                body[key] = value;
            return body;
        };
        const auto progress = [&](qint64 ticks) {
            return withSession({{"PositionTicks", ticks},
                                {"PlayMethod", "DirectPlay"},
                                {"IsPaused", false},
                                {"CanSeek", true},
                                {"EventName", "timeupdate"}});
        };
        // Ten million ticks make a second: the start and the failed report stand at 21 s,
        // 210,000,000 ticks, and the second report and the stop at 31 s. The replay comes after
        // the report that got through and keeps its old position and the time 10:00:10, not the
        // 10:00:20 at which it was finally sent.
        const std::vector<std::pair<std::string, Json>> expected{
            {"/Sessions/Playing", withSession({{"PositionTicks", 210'000'000},
                                               {"PlayMethod", "DirectPlay"},
                                               {"CanSeek", true},
                                               {"IsPaused", false}})},
            {"/Sessions/Playing/Progress", progress(210'000'000)},
            {"/Sessions/Playing/Progress", progress(310'000'000)},
            {server.userRoute("Ana", "/Items/movie-3/UserData"),
             {{"PlaybackPositionTicks", 210'000'000},
              {"LastPlayedDate", "2024-01-15T10:00:10.000Z"}}},
            {"/Sessions/Playing/Stopped", withSession({{"PositionTicks", 310'000'000}})}};
        const auto received = playerPageSessionReports(server);
        ASSERT_EQ(received.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(received[i].first, expected[i].first) << i;
            EXPECT_EQ(received[i].second, expected[i].second) << i << " " << received[i].second.dump();
        }
        page.reset();
        settle();
        // The report service lives for one turn of the loop, so the pointer is cleared after the
        // page that used it is gone. The next turn sets it to a new service.
        pendingReports = nullptr;
    }
}

// A resumed item's start report carries the resume point, not 0; every progress report the
// player's paused state, so that the server shows a pause while it lasts.
TEST_F(PlayerPageTest, TheStartReportCarriesTheResumePointAndProgressReportsThePause) {
    test::FakeMediaServer server(test::MediaServerKind::Jellyfin);
    const PlayerMediaItem movie = playerPageServerMovie(server, sources);
    HistoryItem saved;
    saved.position = 40s;
    saved.duration = 600s;
    saved.lastPlayed = Clock::instance().now();
    historyEntry = saved;
    // Makes a seek move the scripted playhead. The resume settles once the position arrives near
    // its target, and with a session that merely records the seek it would stay on its way.
    session.seeksMove = true;
    // Holding the answer opens a gap between playback starting and the resume decision. In that
    // gap no start report may exist, since it would have to name a position that is not decided
    // yet.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items/movie-3")),
                 {.hold = true, .times = 1});

    openPage(movie, true);
    startPlaying(0s);
    EXPECT_TRUE(server.journalOf("/Sessions/Playing").empty()) << "before the resume decided";
    server.releaseHeld();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return !server.journalOf("/Sessions/Playing").empty(); }, 10s));
    const auto start = server.journalOf("/Sessions/Playing");
    ASSERT_EQ(start.size(), 1u);
    // 40 s from the history are 400,000,000 ticks. The playhead itself stood at 1 s when the
    // report was made, so this number can come from the resume point and from nowhere else in the
    // test.
    EXPECT_EQ(start[0].json->at("PositionTicks"), 400'000'000) << start[0].body;
    EXPECT_EQ(start[0].json->at("IsPaused"), false);

    // The seek to the resume point lands; then a pause, and playing again.
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            // The condition moves scripted time itself, half a second at each look, because
            // waiting in real time alone would not bring the resume's timers any further.
            tick(500ms);
            return page->run().resume.resumeSettled;
        },
        10s));
    // Returns the newest progress report after more than `seen` have arrived, so an older report
    // is not mistaken for the answer to the latest change. It uses EXPECT because a fatal
    // assertion cannot stand in a lambda that returns a value.
    const auto progressAfter = [&](std::size_t seen) {
        EXPECT_TRUE(test::processEventsUntil(
            [&] { return server.journalOf("/Sessions/Playing/Progress").size() > seen; }, 10s));
        return server.journalOf("/Sessions/Playing/Progress").back();
    };
    // Counted before the pause is published. Progress reports may already have gone out while the
    // resume settled, so starting from 0 would pick up one of those.
    const std::size_t playing = server.journalOf("/Sessions/Playing/Progress").size();
    publish(45s, false, false);
    tick(10s);
    const test::MediaServerRequest paused = progressAfter(playing);
    EXPECT_EQ(paused.json->at("PositionTicks"), 450'000'000);
    EXPECT_EQ(paused.json->at("IsPaused"), true);
    const std::size_t seen = server.journalOf("/Sessions/Playing/Progress").size();
    publish(46s, true, false);
    tick(10s);
    EXPECT_EQ(progressAfter(seen).json->at("IsPaused"), false);
    page->closePlayer();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return !server.journalOf("/Sessions/Playing/Stopped").empty(); }, 10s));
    page.reset();
    settle();
}

TEST_F(PlayerPageTest, TheSubtitleGoesToTheServersDefaultElseToThePreferredLanguage) {
    RecordingSubtitleChoice choice;
    subtitleChoice = &choice;
    settings.preferredSubtitleLanguage = QStringLiteral("ja");
    const auto track = [](QString id, std::optional<QString> url) {
        MediaSubtitleTrack t;
        t.id = id;
        t.language = QStringLiteral("en");
        t.displayTitle = QStringLiteral("English ") + id;
        t.isExternal = url.has_value();
        t.externalUrl = url;
        return t;
    };
    struct Case {
        const char* name;
        bool withHandle;
        std::optional<QString> defaultId;
        QStringList expected;
    };
    // The stem is that of m.mkv. Of the three tracks in the handle, the one with both an external
    // mark and a URL is loaded as a file; the embedded one needs no loading and the one without a
    // URL offers nothing to load. Loading precedes the choice, so a loaded file can take part in
    // it.
    const QStringList loads = {"stem m", "load http://127.0.0.2/s/7.srt en English 7"};
    // The server's default wins when it is in the track list. The id 9 is not, so that row ends
    // with the preferred language just like the row without a default.
    for (const Case& c : {
             Case{"default", true, QStringLiteral("3"), loads + QStringList{"server default 3"}},
             Case{"default not listed", true, QStringLiteral("9"), loads + QStringList{"language ja"}},
             Case{"no default", true, std::nullopt, loads + QStringList{"language ja"}},
             Case{"no handle", false, std::nullopt, {"stem m", "language ja"}},
         }) {
        choice.calls.clear();
        PlaybackHandle handle;
        handle.url = QStringLiteral("http://127.0.0.2/films/m.mkv");
        // An embedded track, an external file and an external entry without a delivery URL.
        handle.subtitleTracks = {track("3", std::nullopt), track("7", "http://127.0.0.2/s/7.srt"),
                                 track("8", std::nullopt)};
        // The helper marks a track as external when it has a URL. The third track has none, so the
        // mark is set by hand to get an external entry that cannot be fetched.
        handle.subtitleTracks[2].isExternal = true;
        handle.defaultSubtitleTrackId = c.defaultId;
        openPage(remoteItem(QStringLiteral("s1"),
                            c.withHandle ? std::optional(handle) : std::nullopt));
        startPlaying();
        EXPECT_EQ(choice.calls, c.expected) << c.name;
    }
    // An image subtitle counts only where the engine draws it.
    ASSERT_TRUE(choice.usable);
    SubtitleTrackInfo pgs;
    pgs.id = QStringLiteral("2");
    pgs.codec = QStringLiteral("hdmv_pgs_subtitle");
    pgs.mpvCanRender = false;
    EXPECT_FALSE((*choice.usable)(pgs));
    pgs.mpvCanRender = true;
    EXPECT_TRUE((*choice.usable)(pgs));
    pgs.codec = QStringLiteral("subrip");
    pgs.mpvCanRender = false;
    EXPECT_TRUE((*choice.usable)(pgs));

    // A reload by the session chooses again; a closed page does not.
    choice.calls.clear();
    // The open page is the one from the last row, which has no handle. Its choice therefore runs
    // again without a file to load, and "reopened" in front shows that the reload was told apart
    // from a first open.
    emit session.mediaReloaded();
    settle();
    EXPECT_EQ(choice.calls, QStringList({"reopened", "stem m", "language ja"}));
    page->closePlayer();
    settle();
    choice.calls.clear();
    emit session.mediaReloaded();
    settle();
    EXPECT_TRUE(choice.calls.isEmpty());
    // `choice` is a local variable, so the page that points to it has to be gone before the test
    // returns. The pointer is cleared as well, so the fixture keeps no address of it.
    page.reset();
    subtitleChoice = nullptr;
}

TEST_F(PlayerPageTest, ThePageReleasesThePlayerOnlyOnceTheExitScreenshotAnswered) {
    session.screenshotBytes = QByteArray(1000, 'x');
    SharedFuture<void>::Promise shot;
    // Keeps the screenshot unanswered until the test completes the promise. That splits leaving
    // into two moments that can be checked: the request has been made while the player is still
    // held, and the release follows the answer.
    session.heldScreenshot = shot.future();
    sources.adapters[QStringLiteral("s1")] = std::make_shared<ReportTakingServer>();
    openPage(remoteItem(QStringLiteral("s1")), true);
    startPlaying(40s);
    // 40 s of 100 s are 40 % of the film, far below the 90 % mark, so the item counts as
    // unfinished and leaves both images behind.
    publish(40s, true, false, 100s);
    page.reset(); // the route went without a close
    settle();
    EXPECT_TRUE(session.calls.contains("screenshot"));
    EXPECT_FALSE(session.calls.contains("release"));
    shot.complete();
    settle();
    const qsizetype answered = session.calls.indexOf("screenshot answered");
    const qsizetype released = session.calls.indexOf("release");
    ASSERT_GE(answered, 0);
    EXPECT_GT(released, answered);
    // Stopped before 90 %: the thumbnail and the hero image.
    EXPECT_EQ(thumbnails, QStringList({"thumb 1000", "hero"}));

    // A screenshot that never answers holds the release for 1 s at most.
    session.calls.clear();
    SharedFuture<void>::Promise never;
    // The second half needs a new promise because the first is used up. This one is kept alive and
    // never completed, so the release after one scripted second can only come from the time limit.
    session.heldScreenshot = never.future();
    openPage(remoteItem(QStringLiteral("s1")), true);
    startPlaying(40s);
    page.reset();
    settle();
    EXPECT_FALSE(session.calls.contains("release"));
    tick(1s);
    EXPECT_TRUE(session.calls.contains("release"));
}

TEST_F(PlayerPageTest, AnEmptyExitScreenshotFallsBackToTheHeadlessStillOfTheItem) {
    struct Asked {
        std::optional<QString> url;
        QString sourceId;
        QString path;
        std::chrono::milliseconds position;
    };
    std::vector<Asked> asked;
    // Records what the page asks for and answers with 321 bytes. The session's own screenshot is
    // empty in this test, so "thumb 321" proves that the saved image came from this source.
    headlessStill = [&asked](std::optional<QString> url, QString sourceId, QString path,
                             std::chrono::milliseconds position) {
        asked.push_back({url, sourceId, path, position});
        return StillSource([]() -> QCoro::Task<std::optional<QByteArray>> {
            co_return QByteArray(321, 'h');
        });
    };
    sources.adapters[QStringLiteral("s1")] = std::make_shared<ReportTakingServer>();
    openPage(remoteItem(QStringLiteral("s1")), true);
    startPlaying(40s);
    publish(40s, true, false, 100s);
    // Emptied after playback has started and just before the page goes, so the screenshot taken on
    // leaving is the one that comes back without data.
    session.screenshotBytes = QByteArray();
    page.reset();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url, std::nullopt) << "a remote stream is found again through its source";
    EXPECT_EQ(asked[0].sourceId, "s1");
    // The position is the 40 s published last, not the 41 s that startPlaying left, so the still
    // shows the frame at which the viewer stopped.
    EXPECT_EQ(asked[0].position, 40s);
    EXPECT_EQ(thumbnails, QStringList({"thumb 321", "hero"}));

    // A local file the player opened is grabbed as it is.
    QTemporaryDir folder;
    // An empty file will do, since the scripted session does not read it. It has to exist,
    // however, for the page to treat the address as a file on disk.
    QFile file(folder.filePath("local.mkv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString url = QUrl::fromLocalFile(file.fileName()).toString();
    openPage(PlayerMediaItem(url, QStringLiteral("Local"), QStringLiteral("s1"),
                             QStringLiteral("/local.mkv")));
    startPlaying(40s);
    publish(40s, true, false, 100s);
    page.reset();
    settle();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].url, url);
    EXPECT_EQ(asked[1].path, "/local.mkv");
}

TEST_F(PlayerPageTest, TheQuitWaitsForTheExitWorkAtMostTwoSeconds) {
    session.screenshotBytes = QByteArray(10, 'x');
    SharedFuture<void>::Promise thumbnail;
    heldThumbnail = thumbnail.future();
    sources.adapters[QStringLiteral("s1")] = std::make_shared<ReportTakingServer>();
    openPage(remoteItem(QStringLiteral("s1")), true);
    startPlaying(40s);
    exitRequest.request();
    settle();
    EXPECT_TRUE(quits.empty()) << "the thumbnail is still being saved";
    EXPECT_TRUE(session.calls.contains("stop"));
    // The history entry is already written while the thumbnail is still held, so a quit that gives
    // up on the image would not lose the position. The 41 s are the playhead after
    // startPlaying(40s).
    EXPECT_EQ(historyWrites.back().position, 41s);
    thumbnail.complete();
    settle();
    // No tick was needed: the quit came with the end of the exit work, not with the two-second
    // limit. Exactly one call also shows that work and limit do not both quit.
    EXPECT_EQ(quits.size(), 1u);

}

TEST_F(PlayerPageTest, TheQuitGivesUpOnExitWorkThatHangsAfterTwoSeconds) {
    session.screenshotBytes = QByteArray(10, 'x');
    SharedFuture<void>::Promise never;
    heldThumbnail = never.future();
    sources.adapters[QStringLiteral("s1")] = std::make_shared<ReportTakingServer>();
    openPage(remoteItem(QStringLiteral("s1")), true);
    startPlaying(40s);
    exitRequest.request();
    settle();
    // The limit is approached in two steps, 1900 ms without a quit and then the missing 100 ms
    // with one. The thumbnail stays held throughout, so the time limit is all that can let the
    // quit go on.
    tick(1900ms);
    EXPECT_TRUE(quits.empty());
    tick(100ms);
    EXPECT_EQ(quits.size(), 1u);
}

TEST_F(PlayerPageTest, AMissingLocalFileShowsFileUnreadableWithRetryAndStopsThePlayer) {
    openPage(PlayerMediaItem(QStringLiteral("file:///tmp/gone.mkv"), QStringLiteral("Gone"),
                             std::nullopt, std::nullopt));
    PlayerState ended = session.playerState;
    // The failure has to name the file the page opened. An end reported for another address is
    // taken for that of an earlier file and would not show as a failed open.
    ended.currentMediaUrl = QStringLiteral("file:///tmp/gone.mkv");
    ended.fileEndError = FileEndError{kMpvErrorLoadingFailed, std::nullopt};
    session.publish(ended);
    settle();
    EXPECT_EQ(page->startupOverlayName(), "openFailed");
    EXPECT_EQ(page->openFailureName(), "fileUnreadable");
    EXPECT_TRUE(page->failureCanRetry());
    EXPECT_TRUE(session.calls.contains("stop"));
    page->retryOpen();
    settle();
    // The retry is a second open of the same item and is counted as attempt 2. A retry that merely
    // cleared the message would leave one open in the list.
    EXPECT_EQ(session.opens.size(), 2u);
    EXPECT_EQ(page->openAttempt(), 2);
}

TEST_F(PlayerPageTest, BackFollowsTheTableAndClosingTwiceLeavesOnce) {
    openPage(remoteItem());
    int leaves = 0;
    QObject::connect(page.get(), &PlayerPageController::leaveRequested, [&] { ++leaves; });
    startPlaying();
    // The argument says that the controls are showing, and the answer asks the view to hide them.
    // With the controls gone, back opens the exit question and a further back takes it away again,
    // so neither press leaves the page.
    EXPECT_EQ(page->handleBackNavigation(true), "hideControls");
    EXPECT_EQ(page->handleBackNavigation(false), "");
    EXPECT_TRUE(page->exitConfirmVisible());
    page->handleBackNavigation(false);
    EXPECT_FALSE(page->exitConfirmVisible());
    page->closePlayer();
    page->closePlayer();
    EXPECT_EQ(leaves, 1);

    // Back while the open still resolves closes at once and stops the half-open item.
    SharedFuture<PlayerOpenOutcome>::Promise never;
    // An open that is not answered keeps the page in "resolving", the phase this part is about.
    // Here back closes without the exit question, since there is no playback to leave.
    session.heldOpen = never.future();
    session.calls.clear();
    openPage(remoteItem());
    ASSERT_EQ(page->openPhaseName(), "resolving");
    page->handleBackNavigation(false);
    settle();
    EXPECT_TRUE(page->closing());
    EXPECT_TRUE(session.calls.contains("stop"));
}

// The page's view over the same scripted session: what its layout hands the engine.
class PlayerPagePushTest : public PlayerPageTest {
protected:
    void TearDown() override {
        // The view is bound to the controller, so it goes first; the base tear-down then removes
        // the page while the fakes still exist.
        view.reset();
        PlayerPageTest::TearDown();
    }
    void openWithView(QSizeF size) {
        openPage(remoteItem(), false, [&] {
            view = std::make_unique<PlayerPageView>();
            view->setTimers(timers.starter());
            // Bound before attach and sized at once, so the first frame's set-up already has a
            // canvas size to push. Setting the size later would send it down the path for a
            // resize, with its delay.
            view->setController(page.get());
            view->setViewWidth(size.width());
            view->setViewHeight(size.height());
        });
    }
    void showCanvas(bool on) {
        // Changes the canvas flag and the video size, 1920 by 1080, and leaves position and
        // playback as they were, so a test can turn the canvas on before or during playback.
        PlayerState next = session.playerState;
        next.textureCanvas = on;
        next.videoWidth = 1920;
        next.videoHeight = 1080;
        session.publish(next);
        settle();
    }
    void resize(double width, double height) {
        view->setViewWidth(width);
        view->setViewHeight(height);
        settle();
    }
    QStringList pushes(const QString& prefix) const {
        QStringList found;
        for (const QString& call : session.calls) {
            if (call.startsWith(prefix))
                found << call;
        }
        return found;
    }

    ValueNotifier<SubtitleState> subtitleHolder;
    std::unique_ptr<PlayerPageView> view;
};

TEST_F(PlayerPagePushTest, TheCanvasNotedBeforeTheLeaseGoesAtAttachAndAResizeStormPushesOnce) {
    session.playerState.textureCanvas = true;
    openWithView(QSizeF(5120, 2880));
    // Noted before the lease was taken, pushed by the first-frame set-up, capped at 4K.
    EXPECT_EQ(pushes("canvas"), QStringList{"canvas 3840x2160"});
    ASSERT_EQ(pushes("geometry").size(), 1);

    session.calls.clear();
    // A hundred sizes 10 ms apart last a second in all, yet no gap is long enough for a push. The
    // quiet 200 ms afterwards let one through, and it carries the last size, 1000 + 99 = 1099.
    for (int i = 0; i < 100; ++i) {
        resize(1000 + i, 700);
        tick(10ms);
    }
    EXPECT_TRUE(pushes("canvas").isEmpty());
    tick(200ms);
    EXPECT_EQ(pushes("canvas"), QStringList{"canvas 1099x700"});
    // The subtitle layout follows the laid-out canvas: the last one measures the last size.
    ASSERT_FALSE(session.subtitleLayouts.empty());
    EXPECT_DOUBLE_EQ(session.subtitleLayouts.back().canvasHeight, 700);
    EXPECT_TRUE(pushes("geometry").isEmpty()) << "the geometry did not change";

    // The engine stops reporting the canvas: off at once, without the debounce.
    session.calls.clear();
    showCanvas(false);
    EXPECT_EQ(pushes("canvas"), QStringList{"canvas none"});
}

TEST_F(PlayerPagePushTest, TheSubtitleLayoutRisesWithTheControlsAndNothingIsPushedAfterTheLeaseWent) {
    openWithView(QSizeF(1920, 1080));
    showCanvas(true);
    startPlaying();
    ASSERT_FALSE(session.subtitleLayouts.empty());
    const TextureSubtitleLayout shown = session.subtitleLayouts.back();
    EXPECT_TRUE(shown.keepout) << "the controls show once playback starts";
    EXPECT_DOUBLE_EQ(shown.canvasHeight, 1080);
    EXPECT_DOUBLE_EQ(shown.canvasBottomGap, 0);
    EXPECT_FALSE(shown.bitmap);

    // Three seconds without input hide the controls. The layout pushed then no longer keeps clear
    // of them, so the subtitles may sit low again.
    tick(3s);
    ASSERT_FALSE(view->controlsShown());
    EXPECT_FALSE(session.subtitleLayouts.back().keepout);
    const size_t count = session.subtitleLayouts.size();

    // Another page took the player: the page's layout no longer reaches it.
    session.acquire();
    resize(1280, 720);
    tick(1s);
    EXPECT_EQ(session.subtitleLayouts.size(), count);
    EXPECT_TRUE(pushes("canvas 1280").isEmpty());
}

TEST_F(PlayerPagePushTest, LeavingHandsTheNextPageTheNeutralGeometryAndNoLayoutBeforeTheRelease) {
    openWithView(QSizeF(1920, 1080));
    showCanvas(true);
    startPlaying();
    session.calls.clear();
    view.reset();
    page.reset();
    settle();
    // A default geometry stands for a picture without fit, turn or zoom. The list was emptied
    // while the film still played, so the entries found here were made on the way out.
    const qsizetype geometry = session.calls.indexOf("geometry " + MpvVideoGeometry{}.toString());
    const qsizetype layout = session.calls.indexOf("subtitle layout");
    const qsizetype release = session.calls.indexOf("release");
    // indexOf gives -1 for a missing entry, and -1 would count as earlier than the release. Asking
    // for at least 0 first makes the two comparisons below mean that the entry exists and comes in
    // time.
    ASSERT_GE(geometry, 0) << session.calls.join(", ").toStdString();
    ASSERT_GE(layout, 0);
    EXPECT_LT(geometry, release);
    EXPECT_LT(layout, release);
}

TEST_F(PlayerPagePushTest, TheSelectedSubtitleDecidesTheEngineVisibilityAndFont) {
    subtitles = &subtitleHolder;
    openWithView(QSizeF(1920, 1080));
    EXPECT_TRUE(session.calls.contains("subtitles off"));

    SubtitleTrackInfo text;
    text.id = QStringLiteral("3");
    text.codec = QStringLiteral("subrip");
    SubtitleTrackInfo pgs;
    pgs.id = QStringLiteral("4");
    pgs.codec = QStringLiteral("hdmv_pgs_subtitle");
    pgs.mpvCanRender = false;
    struct Case {
        std::optional<SubtitleTrackInfo> selected;
        bool mpvOwnsAll;
        QStringList expected;
    };
    // The font is sent for a selected track before its visibility, and the visibility needs two
    // things: the engine owns the subtitles and is able to draw this one. The bitmap row fails on
    // the second, since its `mpvCanRender` is false, and so stays hidden although the engine owns
    // all.
    const std::vector<Case> cases{
        // On the texture canvas the engine owns every subtitle and draws the text track.
        {text, true, {"font for 3", "sub-visibility yes"}},
        // The app's overlay draws text when the engine does not own it.
        {text, false, {"font for 3", "sub-visibility no"}},
        {pgs, true, {"font for 4", "sub-visibility no"}},
        {SubtitleTrackInfo::off(), true, {"subtitles off"}},
    };
    for (const Case& c : cases) {
        session.calls.clear();
        SubtitleState state;
        state.selectedTrack = c.selected;
        state.mpvOwnsAllSubtitles = c.mpvOwnsAll;
        subtitleHolder.set(state);
        settle();
        EXPECT_EQ(session.calls, c.expected) << c.selected->id.toStdString();
    }
    // A state change that keeps the selection and the ownership syncs nothing again.
    session.calls.clear();
    SubtitleState loading = subtitleHolder.state();
    loading.isLoading = true;
    subtitleHolder.set(loading);
    settle();
    EXPECT_TRUE(session.calls.isEmpty());

    // The selected bitmap track reaches the canvas layout.
    SubtitleState bitmap;
    bitmap.selectedTrack = pgs;
    subtitleHolder.set(bitmap);
    showCanvas(true);
    ASSERT_FALSE(session.subtitleLayouts.empty());
    EXPECT_TRUE(session.subtitleLayouts.back().bitmap);
    EXPECT_TRUE(session.subtitleLayouts.back().pgs);
}

TEST_F(PlayerPagePushTest, FitRotationAndZoomReachTheEngineInsideTheCanvas) {
    openWithView(QSizeF(1920, 1080));
    showCanvas(true);
    startPlaying();
    auto lastGeometry = [&] {
        const QStringList found = pushes("geometry");
        return found.isEmpty() ? QString() : found.back();
    };
    // The expected text comes from the same conversion the page uses. The test thus checks which
    // mode, turn and zoom arrive at the engine, and leaves the numbers of the conversion to other
    // checks.
    auto geometry = [](VideoFitMode mode, int turns, double scale) {
        return "geometry " + mpvVideoGeometryFor(mode, turns, scale).toString();
    };

    view->setZoom(2.0);
    settle();
    EXPECT_EQ(lastGeometry(), geometry(VideoFitMode::autoFit, 0, 2.0));
    // Another mode starts unzoomed; the same mode again keeps the zoom.
    view->setFitMode(static_cast<int>(VideoFitMode::ratio16x9));
    settle();
    EXPECT_EQ(view->videoScale(), 1.0);
    EXPECT_EQ(lastGeometry(), geometry(VideoFitMode::ratio16x9, 0, 1.0));
    // Zoomed again so that choosing the same mode could do harm: if it counted as a change, the
    // zoom would fall back to 1.0 and a geometry would be pushed.
    view->setZoom(2.0);
    session.calls.clear();
    view->setFitMode(static_cast<int>(VideoFitMode::ratio16x9));
    settle();
    EXPECT_EQ(view->videoScale(), 2.0);
    EXPECT_TRUE(pushes("geometry").isEmpty());

    // Turns are kept as 0 to 3. One turn back from 0 becomes 3, and the 7 further down is 3 again,
    // since 7 less 4 is 3.
    view->setRotation(-1);
    settle();
    EXPECT_EQ(view->quarterTurns(), 3);
    EXPECT_EQ(lastGeometry(), geometry(VideoFitMode::ratio16x9, 3, 2.0));
    session.calls.clear();
    view->setRotation(7);
    settle();
    EXPECT_TRUE(pushes("geometry").isEmpty()) << "7 turns are the 3 already set";

    // A stretched canvas takes no zoom.
    view->setFitMode(static_cast<int>(VideoFitMode::fill));
    view->setZoom(3.0);
    settle();
    EXPECT_EQ(view->videoScale(), 1.0);
    EXPECT_EQ(lastGeometry(), geometry(VideoFitMode::fill, 3, 1.0));
}

TEST_F(PlayerPagePushTest, TheSkipButtonsFollowThePromptsAndSkipWhereTheySay) {
    openWithView(QSizeF(1920, 1080));
    // The first two numbers bound the intro and the third starts the credits. The playhead at 13 s
    // lies within 10 s to 40 s, so the intro button shows and skipping goes to 40 s.
    skips.setMarkers(10s, 40s, 500s);
    EXPECT_FALSE(view->skipIntroShown()) << "nothing before playback starts";
    startPlaying(12s);
    ASSERT_TRUE(view->skipIntroShown());
    EXPECT_FALSE(view->skipCreditsShown());
    session.calls.clear();
    view->skipIntro();
    settle();
    EXPECT_EQ(session.calls.filter("seek"), QStringList{"seek 40"});
    EXPECT_FALSE(view->skipIntroShown());

    publish(501s, true, false);
    ASSERT_TRUE(view->skipCreditsShown());
    EXPECT_FALSE(view->skipCreditsPlaysNext()) << "no item after this one";
    session.calls.clear();
    view->skipCredits();
    settle();
    // With no item after this one, skipping the credits goes to the end of the film, which is the
    // 600 s that publish gives as duration.
    EXPECT_EQ(session.calls.filter("seek"), QStringList{"seek 600"});

    settings.autoSkipCredits = true;
    publish(502s, true, false);
    EXPECT_FALSE(view->skipCreditsShown()) << "skipped on its own, so no button";
}

TEST(PlayerSkipPrompts, AButtonShowsForEachPromptTheSettingsLeaveToTheViewer) {
    struct Case {
        bool started, intro, credits, autoIntro, autoCredits, hasNext;
        SkipPrompts expected;
    };
    // The first five flags are the playback start, the two prompts and the two automatic settings;
    // the last tells whether an item follows. A setting that skips on its own hides its button,
    // and a following item counts for nothing without a credits button, as the last row shows: it
    // has one and still expects all three results to be false.
    const Case cases[] = {
        {false, true, true, false, false, true, {}},
        {true, true, false, false, false, false, {true, false, false}},
        {true, true, false, true, false, false, {}},
        {true, true, true, false, false, true, {true, true, true}},
        {true, false, true, false, false, false, {false, true, false}},
        {true, false, true, false, true, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skipPromptsOf(c.started, c.intro, c.credits, c.autoIntro, c.autoCredits,
                                c.hasNext),
                  c.expected);
    }
    // The credits button stands second when the intro button is there and first when it is alone,
    // so its index moves from 1 to 0.
    EXPECT_EQ((SkipPrompts{true, true, false}).creditsIndex(), 1);
    EXPECT_EQ((SkipPrompts{false, true, false}).creditsIndex(), 0);
}

TEST_F(PlayerPageTest, AnAutomaticAdvanceOverTwoWatchedEpisodesSaysSoBeforeItSwitches) {
    // Episodes 2 and 3 are marked as watched, so the advance passes both and stops at 4. The
    // number in the text is that of the episodes passed over, not the distance moved, which is
    // three.
    playQueue({episode(1), episode(2, true), episode(3, true), episode(4)});
    QStringList snacks;
    QString bannerAtSnack;
    QObject::connect(page.get(), &PlayerPageController::snackBarRequested, [&](const QString& text) {
        snacks << text;
        // Read while the signal is being handled. This catches the banner at the moment of the
        // message, which a look after settle could not do since the switch is over by then.
        bannerAtSnack = page->switchingToTitle();
    });
    emit session.ended(PlaybackEndSignal{});
    settle();
    EXPECT_EQ(snacks, QStringList{"Skipped 2 watched episodes"});
    EXPECT_EQ(bannerAtSnack, "Episode 4");
    EXPECT_EQ(session.opens.back().url, "http://127.0.0.2/show/e4.mkv");
    EXPECT_EQ(page->title(), "Episode 4");

    // Straight on to an unwatched next one: no text.
    snacks.clear();
    // Opens a new page, which takes the first page's connections with it, so the signal has to be
    // connected again.
    playQueue({episode(1), episode(2)});
    QObject::connect(page.get(), &PlayerPageController::snackBarRequested,
                     [&](const QString& text) { snacks << text; });
    emit session.ended(PlaybackEndSignal{});
    settle();
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_EQ(session.opens.back().url, "http://127.0.0.2/show/e2.mkv");
}

TEST_F(PlayerPageTest, TheIntroIsSkippedOnceAndTheCreditsMoveOnOnlyWhereTheQueueGoesOn) {
    settings.autoSkipIntro = true;
    playQueue({episode(1), episode(2)}, 2s);
    skips.setMarkers(10s, 40s, 500s);
    session.calls.clear();
    // Both positions lie in the intro, and the second would cause another seek if the page did not
    // remember that it had skipped. A viewer who goes back into the intro would otherwise be
    // thrown out of it again.
    publish(12s, true, false);
    publish(13s, true, false);
    EXPECT_EQ(session.calls.filter("seek"), QStringList{"seek 40"});
    // The credits are left alone while their setting is off.
    publish(501s, true, false);
    EXPECT_EQ(session.opens.size(), 1u);

    settings.autoSkipCredits = true;
    struct Case {
        const char* name;
        RepeatMode repeat;
        bool onLastItem;
        bool switches;
    };
    for (const Case& c : {Case{"off", RepeatMode::off, false, true},
                          Case{"all", RepeatMode::all, false, true},
                          Case{"one", RepeatMode::one, false, false},
                          Case{"last item", RepeatMode::off, true, false}}) {
        playQueue({episode(1), episode(2)});
        if (c.onLastItem)
            queue.goToIndex(1);
        queue.setRepeatMode(c.repeat);
        skips.setMarkers(std::nullopt, std::nullopt, 500s);
        // Opens are counted from here because playQueue has just added one for the first item. Two
        // positions in the credits follow, so a page that moved on at each of them would show 2
        // instead of 1.
        const size_t opens = session.opens.size();
        publish(501s, true, false);
        publish(502s, true, false);
        EXPECT_EQ(session.opens.size() - opens, c.switches ? 1u : 0u) << c.name;
    }
}

TEST_F(PlayerPageTest, ASwitchLeavesAThumbnailOnlyForAnItemWithoutOneThatPlayedFiveSeconds) {
    struct Case {
        const char* name;
        std::optional<QString> file;
        microseconds at;
        bool captured;
    };
    for (const Case& c : {Case{"none yet", std::nullopt, 12s, true},
                          Case{"has one", QStringLiteral("/t/e1.jpg"), 12s, false},
                          Case{"under 5 s", std::nullopt, 3s, false}}) {
        // Read through a function when the page wants to know whether the item has a thumbnail, so
        // it is set ahead of the switch and differs from row to row.
        thumbnailFile = c.file;
        playQueue({episode(1), episode(2)}, c.at);
        // Opening the queue destroyed the page of the row before, and its exit work may have asked
        // for a thumbnail or a screenshot. Both lists are emptied so that they hold the work of
        // this switch alone.
        thumbnailAsks.clear();
        session.calls.clear();
        page->playNext();
        settle();
        EXPECT_EQ(session.opens.back().url, "http://127.0.0.2/show/e2.mkv") << c.name;
        EXPECT_EQ(thumbnailAsks, c.captured ? QStringList{"Episode 1"} : QStringList{}) << c.name;
        EXPECT_EQ(session.calls.contains("screenshot"), c.captured) << c.name;
    }
}

TEST_F(PlayerPageTest, TheAudioChoiceWaitsTwoSecondsForTheTracksAndSwitchesOnlyAwayFromTheDefault) {
    const auto track = [](const char* id, const char* language, bool isDefault) {
        velune::AudioTrack audio;
        audio.id = QString::fromLatin1(id);
        audio.language = QString::fromLatin1(language);
        audio.codec = QStringLiteral("aac");
        audio.isDefault = isDefault;
        return audio;
    };
    struct Case {
        const char* name;
        std::vector<velune::AudioTrack> tracks;
        std::chrono::milliseconds listedAfter;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"English second, listed after 1 s", {track("1", "jpn", true), track("2", "eng", false)},
         1s, {"audio 2"}},
        {"English is the default", {track("1", "eng", true), track("2", "jpn", false)}, 0ms, {}},
        {"listed only after 2 s", {track("1", "jpn", true), track("2", "eng", false)}, 2400ms, {}},
    };
    for (const Case& c : cases) {
        // The automatic and the empty track are there before the file's own are known, so they
        // must not count as a finished list. A choice made on them would miss the English track
        // that appears later.
        session.audio = {velune::AudioTrack::autoTrack(), velune::AudioTrack::noTrack()};
        if (c.listedAfter == 0ms)
            session.audio = c.tracks;
        openPage(remoteItem());
        session.calls.clear();
        // Time moves in steps of 100 ms until the tracks appear. After 1 s the choice is still
        // waiting and takes track 2; after 2.4 s it has given up at its limit of 2 s, and the
        // extra second below changes nothing.
        for (auto waited = 0ms; waited < c.listedAfter; waited += 100ms)
            tick(100ms);
        session.audio = c.tracks;
        tick(1s);
        EXPECT_EQ(session.calls.filter("audio"), c.expected) << c.name;
    }

    // A newer open makes a waiting choice stale.
    session.audio = {};
    openPage(remoteItem());
    // Two choices would now be waiting for tracks, one for each open. The three seconds below are
    // enough for both to act, so a single "audio 2" shows that the older one stepped back.
    page->retryOpen();
    settle();
    session.calls.clear();
    session.audio = cases[0].tracks;
    tick(3s);
    EXPECT_EQ(session.calls.filter("audio"), QStringList{"audio 2"}) << "one choice, the newest";
}

// What the page hands the engine and the session around a switch, in call order.
QStringList switchCalls(const QStringList& calls) {
    QStringList found;
    for (const QString& call : calls) {
        // "open" is compared as a whole word while "switch" may stand anywhere, which takes in
        // both the start and the end of a switch. Other calls are dropped, so a test can compare
        // the order without listing everything the engine was told.
        if (call.contains("switch") || call == "open" || call.startsWith("speed"))
            found << call;
    }
    return found;
}

TEST_F(PlayerPageTest, ASwitchHoldsTheSessionUntilItEndsAndPlaysAtTheSpeedFromBeforeABoost) {
    playQueue({episode(1), episode(2), episode(3), episode(4)});
    session.playerState.playbackSpeed = 1.5;
    session.calls.clear();
    page->playNext();
    settle();
    // The session is told of the switch before the open and of its end after the speed, so the
    // player is held for the whole time between two files. The number at the end counts the
    // switches: 1 here and 3 after the two that follow.
    EXPECT_EQ(switchCalls(session.calls),
              QStringList({"begin switch by viewer", "open", "speed 1.5", "end switch 1"}));
    EXPECT_EQ(page->title(), "Episode 2");
    EXPECT_FALSE(page->switchingItem());
    EXPECT_EQ(page->switchingToTitle(), "");

    // A boost in force is not carried over: the next item plays at the speed before it.
    page->mutableFields().boostRestoreSpeed = 1.25;
    session.playerState.playbackSpeed = 2.0;
    session.calls.clear();
    page->playNext();
    settle();
    EXPECT_EQ(session.calls.filter("speed"), QStringList{"speed 1.25"});
    EXPECT_EQ(page->fields().boostRestoreSpeed, std::nullopt);

    // The end of an episode moves on by itself, not by the viewer.
    session.playerState.playbackSpeed = 1.0;
    session.calls.clear();
    emit session.ended(PlaybackEndSignal{});
    settle();
    EXPECT_EQ(switchCalls(session.calls), QStringList({"begin switch", "open", "end switch 3"}));

    // Next on the last item does nothing and shows no banner.
    session.calls.clear();
    QStringList banners;
    // Collects the banner at each change. The banner is gone again when a switch ends, so one that
    // appeared for a moment would escape a single look at the end.
    QObject::connect(page.get(), &PlayerPageController::changed,
                     [&] { banners << page->switchingToTitle(); });
    page->playNext();
    settle();
    EXPECT_TRUE(switchCalls(session.calls).isEmpty());
    EXPECT_FALSE(banners.join("").contains("Episode"));
}

TEST_F(PlayerPageTest, AMoveDuringASwitchIsDroppedAndAFileEndOfTheNewFileWaitsForItsEnd) {
    playQueue({episode(1), episode(2), episode(3)});
    SharedFuture<PlayerOpenOutcome>::Promise opening;
    // The new item's open stays unanswered, which keeps the switch going for as long as the test
    // needs. The two moves and both file ends below fall into that time.
    session.heldOpen = opening.future();
    page->playNext();
    settle();
    ASSERT_TRUE(page->switchingItem());
    EXPECT_EQ(page->switchingToTitle(), "Episode 2");
    page->playNext();
    page->playPrevious();
    settle();
    EXPECT_EQ(queue.state().currentIndex, 1) << "the queue did not move again";

    // The old file's end is not the new one's; the new file's waits for the switch.
    PlayerState ended = session.playerState;
    ended.currentMediaUrl = QStringLiteral("http://127.0.0.2/show/e1.mkv");
    ended.fileEndError = FileEndError{kMpvErrorLoadingFailed, std::nullopt};
    session.publish(ended);
    settle();
    // The address decides. The end of e1 belongs to the file being left and is dropped, while the
    // one for e2 is put aside, because its open has not been answered and an error shown now would
    // cut into the switch.
    EXPECT_EQ(page->fields().deferredFileEnd, std::nullopt);
    ended.currentMediaUrl = QStringLiteral("http://127.0.0.2/show/e2.mkv");
    ended.fileEndError = FileEndError{kMpvErrorNothingToPlay, std::nullopt};
    session.publish(ended);
    settle();
    EXPECT_TRUE(page->fields().deferredFileEnd.has_value());
    EXPECT_EQ(page->openFailureName(), "");

    opening.complete(PlayerOpenOutcome::opened);
    settle();
    EXPECT_FALSE(page->switchingItem());
    EXPECT_EQ(page->openFailureName(), "nothingToPlay");
    // The first episode and the second make two. The stored file end led to a failure message once
    // the switch was over, and not to another open.
    EXPECT_EQ(session.opens.size(), 2u);
}

TEST_F(PlayerPageTest, AnOpenAppliesTheDefaultSpeedAndARetryKeepsTheViewersSubtitlePick) {
    RecordingSubtitleChoice choice;
    subtitleChoice = &choice;
    for (const double speed : {1.0, 1.5}) {
        settings.defaultPlaybackSpeed = speed;
        session.calls.clear();
        openPage(remoteItem());
        // A speed of 1.0 is what the engine plays at anyway, so no call is made for it; 1.5 has to
        // be sent. The absence in the first case is part of the check.
        EXPECT_EQ(session.calls.filter("speed"),
                  speed == 1.0 ? QStringList{} : QStringList{"speed 1.5"});
    }
    EXPECT_FALSE(choice.calls.contains("reopened")) << "a first open is no reopen";
    page->retryOpen();
    settle();
    EXPECT_TRUE(choice.calls.contains("reopened"));
    page.reset();
    subtitleChoice = nullptr;
}

TEST_F(PlayerPageTest, LeavingThePageStartsTheNavigationCooldown) {
    TVFocusManager manager;
    focus = &manager;
    openPage(remoteItem());
    startPlaying();
    EXPECT_FALSE(manager.isInNavigationCooldown());
    // No settle follows, so the cooldown has to begin inside the call itself. A key press that
    // arrives in the same turn of the event loop is then already covered.
    page->closePlayer();
    EXPECT_TRUE(manager.isInNavigationCooldown());
    clock.advance(500ms);
    EXPECT_FALSE(manager.isInNavigationCooldown());
    page.reset();
    focus = nullptr;
}

TEST_F(PlayerPageTest, AViewersSeekReleasesTheResumeFloorAndBecomesTrustedOnlyInTheSameEpoch) {
    openPage(remoteItem());
    // The playhead is at 3 s while the resume points to 300 s. Ten seconds forward from the target
    // give 310 s; counted from the playhead they would give 13 s and throw the viewer's old place
    // away.
    startPlaying(2s);
    // A confirmed resume to 5:00 still on its way.
    ResumeState& f = page->run().resume;
    f.resumeSettled = false;
    f.resumeFloor = 300s;
    f.resumeTargetConfirmed = true;
    session.calls.clear();
    test::runTask(page->userSeekBy(10));
    EXPECT_EQ(session.calls.filter("seek"), QStringList{"seek 310"}) << "from the resume target";
    EXPECT_EQ(f.resumeFloor, std::nullopt);
    EXPECT_FALSE(f.resumeTargetConfirmed);
    EXPECT_TRUE(f.userSeeked);
    EXPECT_EQ(page->run().report.lastTrustedPosition, microseconds(310s));

    struct Case {
        const char* name;
        microseconds position;
        int by;
        std::optional<qint64> toMs;
        microseconds expected;
    };
    // Targets are kept within the film before they are trusted: 4 s less 10 s would be -6 s and
    // becomes 0, 900 s is cut to the duration of 600 s, and -5 s becomes 0.
    for (const Case& c : {Case{"back from 4 s", 4s, -10, std::nullopt, 0s},
                          Case{"beyond the end", 30s, 0, 900'000, 600s},
                          Case{"before the start", 30s, 0, -5'000, 0s}}) {
        publish(c.position, true, false);
        test::runTask(c.toMs ? page->userSeekTo(std::chrono::milliseconds(*c.toMs))
                             : page->userSeekBy(c.by));
        EXPECT_EQ(page->run().report.lastTrustedPosition, c.expected) << c.name;
    }

    // Progress tracking reset while the seek ran: the seek is not trusted.
    SharedFuture<void>::Promise landed;
    // Cleared so that a value found at the end could only have come from this seek. The seek hangs
    // on `landed`, the tracking is reset in between, and the finished seek then belongs to an
    // earlier epoch and must leave the field empty.
    page->run().report.lastTrustedPosition.reset();
    QCoro::Task<> seeking = page->userSeek(120s, [&]() -> QCoro::Task<> { co_await landed.future(); });
    settle();
    page->run().reports().resetProgressTracking();
    landed.complete();
    test::runTask(std::move(seeking));
    EXPECT_EQ(page->run().report.lastTrustedPosition, std::nullopt);
}

// Files of a WebDAV source read through a real file-tree adapter over a temporary folder; the
// loader copies them on command.
// The page over a real library and preferences file and a comment server on loopback.
class PlayerPageCommentsTest : public PlayerPageTest {
protected:
    void SetUp() override {
        PlayerPageTest::SetUp();
        server.serveFixture("/search/episodes", "search_frieren.json");
        server.serveFixture("/comment/177130012", "comments_177130012.json");
        // Both episodes get the same five comments. The count alone therefore cannot tell them
        // apart, and the tests read the first log line to learn which item was loaded.
        server.serveFixture("/comment/177130013", "comments_177130012.json");
        test::runTask(repository.insert(server.baseUrl(), std::nullopt, std::nullopt, QStringLiteral("A")));
        store = test::runTask(PreferencesStore::open(dir.filePath(QStringLiteral("prefs.json"))));
        enabled = std::make_unique<DanmakuEnabledNotifier>(*store);
        danmaku = &notifier;
        commentsSwitch = enabled.get();
    }
    void TearDown() override {
        PlayerPageTest::TearDown();
        // Comes after the page is gone, because its last work may still change a preference.
        // Waiting here lets pending writes reach the file while the temporary folder exists.
        test::runTask(store->settle());
    }
    static PlayerMediaItem frieren(int n) {
        PlayerMediaItem::Extras extras;
        extras.metadata = nlohmann::ordered_json{{"embyType", "episode"},
                                                 {"seriesName", "葬送的芙莉莲"},
                                                 {"seasonNumber", 1},
                                                 {"episodeNumber", n}};
        const QString path = QStringLiteral("/anime/frieren/%1.mkv").arg(n);
        return PlayerMediaItem(QStringLiteral("http://127.0.0.2") + path, QStringLiteral("Frieren %1").arg(n),
                               QStringLiteral("src"), path, extras);
    }
    // Until the comment load that runs ended, and what it spawned ran.
    void loaded() {
        // The wait ends once no load is running, which also holds before one has begun. It belongs
        // after a step that has already started the load, such as opening the queue or turning the
        // switch on.
        ASSERT_TRUE(test::processEventsUntil([&] { return !notifier.state().isLoading; }));
        settle();
    }
    QString firstLog() const {
        return notifier.state().logs.empty() ? QString() : notifier.state().logs.front().message;
    }

    // The order is needed: the database file lies in `dir`, the repository works on the database,
    // and the notifier on both. Destruction runs the other way, so the folder is the last to go.
    QTemporaryDir dir;
    test::FakeCommentServer server;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(dir.filePath(QStringLiteral("k.db")));
    DanmakuServerRepository repository{*db, nullptr};
    DanmakuNotifier notifier{*db, &repository};
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<DanmakuEnabledNotifier> enabled;
};

TEST_F(PlayerPageCommentsTest, TheFirstOpenAndEachSwitchLoadTheItemsCommentsAndTheChipCountsThem) {
    enabled->set(true);
    std::vector<std::pair<QString, int>> notices;
    playQueue({frieren(12), frieren(13)});
    loaded();
    EXPECT_EQ(firstLog(), "Starting danmaku load for: Frieren 12");
    EXPECT_EQ(page->commentCount(), 5);
    EXPECT_TRUE(page->commentsShown());
    EXPECT_EQ(page->commentCountText(), "5");

    // A retry's open loads nothing again.
    const size_t heard = server.journal().size();
    page->retryOpen();
    settle();
    EXPECT_EQ(server.journal().size(), heard);

    // The switch clears the comments before the new file opens, then loads the new item's.
    std::vector<int> counts;
    QObject::connect(page.get(), &PlayerPageController::commentsChanged,
                     [&] { counts.push_back(page->commentCount()); });
    QObject::connect(page.get(), &PlayerPageController::floatingSnackBarRequested,
                     [&](const QString& text, int ms) { notices.emplace_back(text, ms); });
    page->playNext();
    settle();
    loaded();
    ASSERT_FALSE(counts.empty());
    // The first change after the move has to be the empty list. If the old comments stayed until
    // the new ones arrived, the first number would be 5 and the old lines would run over the new
    // film.
    EXPECT_EQ(counts.front(), 0);
    EXPECT_EQ(counts.back(), 5);
    EXPECT_EQ(firstLog(), "Starting danmaku load for: Frieren 13");
    EXPECT_EQ(notices, (std::vector<std::pair<QString, int>>{{"5 comments", 2000}}));

    // Off: the chip stays, the layer goes.
    enabled->set(false);
    EXPECT_FALSE(page->commentsShown());
    EXPECT_FALSE(page->commentsEnabled());
}

TEST_F(PlayerPageCommentsTest, SwitchedOnDuringPlaybackTheCommentsLoadOnce) {
    enabled->set(false);
    // What the last page left is gone once this one attaches.
    notifier.loadSynthetic(60s);
    ASSERT_FALSE(notifier.state().comments.empty());
    playQueue({frieren(12)});
    EXPECT_TRUE(notifier.state().comments.empty());
    EXPECT_FALSE(notifier.state().loadAttempted);
    EXPECT_TRUE(server.journal().empty());
    enabled->set(true);
    loaded();
    EXPECT_EQ(page->commentCount(), 5);
    const size_t heard = server.journal().size();
    // Off and on again finds the comments of this item already loaded, so the journal does not
    // grow. The switch changes what is shown and loads just when nothing has been tried for the
    // item.
    enabled->set(false);
    enabled->set(true);
    settle();
    EXPECT_EQ(server.journal().size(), heard);
}

TEST(PlayerCommentCount, ShortensFromAThousandAndFromTenThousand) {
    // The count picks the unit before rounding: 9999 is still below ten thousand and becomes
    // "10.0k", while 10000 becomes "1.0w".
    const std::vector<std::pair<int, QString>> cases{
        {0, "0"}, {999, "999"}, {1000, "1.0k"}, {1234, "1.2k"}, {9999, "10.0k"},
        {10000, "1.0w"}, {12345, "1.2w"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(danmakuCountText(count), text) << count;
}

class PlayerSidecarTest : public PlayerPageTest {
protected:
    void SetUp() override {
        PlayerPageTest::SetUp();
        // "Movie.Extended.fr.srt" also begins with "Movie.", so a comparison by prefix alone would
        // give it to both videos. It belongs to the longer name, and the tests rely on that.
        for (const char* name : {"Movie.mkv", "Movie.en.srt", "Movie.zh.ass", "Movie.Extended.mkv",
                                 "Movie.Extended.fr.srt"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("1\n00:00:01,000 --> 00:00:02,000\nx\n");
        }
        MediaSource source = MediaSource::webdav(WebdavConfig{}, QStringLiteral("dav"));
        source.id = QStringLiteral("dav");
        sources.stored[source.id] = source;
        // The tree has the id of the stored WebDAV source, so the page sees a remote file tree
        // while the files are read from the temporary folder. No WebDAV server is needed.
        MediaSource tree = MediaSource::local(LocalConfig{folder.path(), std::nullopt}, "dav");
        tree.id = QStringLiteral("dav");
        sources.adapters[source.id] =
            std::make_shared<LocalAdapter>(tree, [](QString) -> QCoro::Task<> { co_return; });
        loader = std::make_unique<StreamingSidecarLoader>(
            [this] {
                return SidecarDownloader{this, [this](QString, QString path, QString localPath,
                                                      CancelToken, qint64) {
                                             return download(path, localPath);
                                         }};
            },
            timers.starter(), copies.path());
        sidecarLoader = loader.get();
        copiesBase = copies.path();
        subtitleChoice = &choice;
        settings.preferredSubtitleLanguage = QStringLiteral("en");
    }
    void TearDown() override {
        // Opens all gates first, so a download that a test left waiting can run to its end instead
        // of staying suspended. The short real wait at the end gives the copies time to finish
        // while the folders still exist.
        for (auto& [name, gate] : gates)
            gate.complete();
        PlayerPageTest::TearDown();
        test::processEventsFor(50ms);
    }
    QCoro::Task<> download(QString path, QString localPath) {
        // A path without an entry in `gates` is copied at once. One with an entry waits until the
        // test completes its promise; the future is copied before the wait, so the coroutine does
        // not come back to the map.
        if (auto gate = gates.find(path); gate != gates.end()) {
            const SharedFuture<void> open = gate->second.future();
            co_await open;
        }
        QFile::copy(folder.filePath(path.mid(1)), localPath);
    }
    static PlayerMediaItem video(const QString& name) {
        return PlayerMediaItem(QStringLiteral("http://127.0.0.2/dav/") + name, name,
                               QStringLiteral("dav"), QStringLiteral("/") + name);
    }
    // The engine's external subtitle tracks, by file name.
    QStringList engineTracks() const {
        QStringList names;
        for (const MpvTrackEntry& entry : session.trackList)
            names << QFileInfo(entry.externalFilename.value_or(QString())).fileName();
        return names;
    }
    QStringList addedTitles() const {
        QStringList titles;
        for (const QString& command : session.engineCommands) {
            if (command.startsWith("sub-add"))
                titles << command.section(' ', 3, 3);
        }
        return titles;
    }
    void waitFor(const std::function<bool()>& done) {
        // The result is not checked here. If the time runs out, the expectations after the call
        // fail with the values they found, which says more than a timeout would.
        test::processEventsUntil(done, 5s);
        settle();
    }

    test::TempDir folder;
    test::TempDir copies;
    RecordingSubtitleChoice choice;
    std::map<QString, SharedFuture<void>::Promise> gates;
    std::unique_ptr<StreamingSidecarLoader> loader;
};

TEST_F(PlayerSidecarTest, TheVideosOwnSidecarsStreamInAndALateOneMaySwitchOnlyInTheFirstTenSeconds) {
    // The Chinese file is slow: the first choice goes ahead after 8 s without it.
    gates["/Movie.zh.ass"];
    session.seeksMove = true;
    openPage(video("Movie.mkv"), true);
    publish(0s, true, false);
    waitFor([&] { return addedTitles().contains("Movie.en.srt"); });
    // The English file is waited for in real time, since it is truly copied; the 8 s are scripted.
    // The choice is then made with "more", which tells it that a further file may still come.
    tick(8s);
    waitFor([&] { return choice.calls.contains("language en more"); });
    EXPECT_EQ(addedTitles(), QStringList{"Movie.en.srt"});
    EXPECT_FALSE(choice.calls.join(',').contains("late"));

    gates["/Movie.zh.ass"].complete();
    waitFor([&] { return static_cast<bool>(choice.lateSwitch); });
    EXPECT_EQ(addedTitles(), QStringList({"Movie.en.srt", "Movie.zh.ass"}))
        << "the French file belongs to the longer-named video";
    ASSERT_TRUE(choice.lateSwitch);
    EXPECT_TRUE(choice.lateSwitch());
    // The window counts played seconds, so time and position move together one step at a time.
    // Eleven steps go just beyond the ten seconds, after which a late subtitle may no longer
    // replace the one on screen.
    for (int s = 1; s <= 11; ++s) {
        clock.advance(1s);
        publish(std::chrono::seconds(s), true, false);
    }
    EXPECT_FALSE(choice.lateSwitch()) << "ten seconds of play closed the window";
    EXPECT_TRUE(choice.calls.contains("end late"));
}

TEST_F(PlayerSidecarTest, TheNextVideosPassTakesTheLastVideosCopiesOutOfTheEngine) {
    queue.setQueue({video("Movie.mkv"), video("Movie.Extended.mkv")}, 0);
    openPage(video("Movie.mkv"), true);
    startPlaying(6s);
    waitFor([&] { return engineTracks().size() == 2; });
    ASSERT_EQ(addedTitles(), QStringList({"Movie.en.srt", "Movie.zh.ass"}));
    // The file names are kept before the switch, since the engine's list changes afterwards. The
    // last check compares the one remaining track with them to make sure it is the new video's.
    const QStringList firstCopies = engineTracks();

    page->playNext();
    settle();
    startPlaying(6s);
    // The stray pass waits at most 4 s for the last video's load to go idle.
    tick(4s);
    // Adding and removing run independently of each other, so the wait asks for both. Stopping at
    // the new subtitle alone might look at the engine before the old copies are out.
    waitFor([&] {
        return addedTitles().contains("Movie.Extended.fr.srt") &&
               session.engineCommands.filter("sub-remove").size() == 2;
    });
    EXPECT_EQ(session.engineCommands.filter("sub-remove").size(), 2)
        << session.engineCommands.join(", ").toStdString();
    EXPECT_EQ(engineTracks().size(), 1);
    EXPECT_FALSE(firstCopies.contains(engineTracks().value(0)));
}

TEST_F(PlayerSidecarTest, NoSidecarsAreLookedForOutsideAFileTreeOrBesideTheNativeEngine) {
    struct Case {
        const char* name;
        SourceType type;
        bool native;
    };
    for (const Case& c : {Case{"a media server", SourceType::emby, true},
                          Case{"not the native engine", SourceType::webdav, false}}) {
        // Just the type in the stored source changes; the adapter still lists the folder with its
        // subtitles. The files are there to be found, so an empty command list shows that the page
        // did not look for them.
        sources.stored[QStringLiteral("dav")].type = c.type;
        session.nativeEngine = c.native;
        session.engineCommands.clear();
        choice.calls.clear();
        openPage(video("Movie.mkv"), true);
        startPlaying();
        // The match is with the whole text, so "language en more" would not satisfy it. The choice
        // is made as a final one, with nothing further expected.
        waitFor([&] { return choice.calls.contains("language en"); });
        EXPECT_TRUE(session.engineCommands.isEmpty()) << c.name;
        EXPECT_TRUE(choice.calls.contains("language en")) << c.name << " still chooses";
    }
}

TEST_F(PlayerPageTest, AFinishedDownloadPlaysFromItsFileWithTheSubtitlesBesideIt) {
    test::TempDir folder;
    // One subtitle has the video's bare name and one has a language and a number added; both
    // belong to it. The one for S01E02 and the text file lie in the same folder to be passed over.
    for (const char* name : {"Show.S01E01.mkv", "Show.S01E01.srt", "Show.S01E01.chs.2.ass",
                             "Show.S01E02.en.srt", "notes.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FinishedDownloads finished;
    finished.files[QStringLiteral("src:/show/e1.mkv")] = folder.filePath("Show.S01E01.mkv");
    // The second download's folder went after the manager answered.
    finished.files[QStringLiteral("src:/show/e2.mkv")] = QStringLiteral("/gone/Show.S01E02.mkv");
    downloads = &finished;
    RecordingSubtitleChoice choice;
    subtitleChoice = &choice;

    openPage(episode(1));
    ASSERT_FALSE(session.opens.empty());
    EXPECT_EQ(session.opens.back().url, folder.filePath("Show.S01E01.mkv"));
    startPlaying();
    test::processEventsUntil([&] { return choice.calls.filter("language").size() == 1; }, 5s);
    // Taken in name order, "chs" before "srt". The language comes from the part after the video's
    // name, and a file without such a part is loaded with "-" and "Unknown".
    EXPECT_EQ(choice.calls.filter("load"),
              QStringList({"load " + folder.filePath("Show.S01E01.chs.2.ass") + " chs chs",
                           "load " + folder.filePath("Show.S01E01.srt") + " - Unknown"}))
        << choice.calls.join(", ").toStdString();
    EXPECT_LT(choice.calls.indexOf(choice.calls.filter("load").last()),
              choice.calls.indexOf(choice.calls.filter("language").first()))
        << "the files beside the download are listed before the choice by language";

    // A folder that is gone brings no files; an item without a download plays its own URL.
    for (const PlayerMediaItem& item : {episode(2), episode(3)}) {
        choice.calls.clear();
        openPage(item);
        startPlaying();
        test::processEventsUntil([&] { return choice.calls.filter("language").size() == 1; }, 5s);
        EXPECT_TRUE(choice.calls.filter("load").isEmpty()) << item.title().toStdString();
    }
    EXPECT_EQ(session.opens.back().url, episode(3).url());
    // Shows that the manager was asked about the third episode too. Playing its own address was
    // thus the result of an empty answer and not of a lookup that was left out.
    EXPECT_TRUE(finished.asked.contains("src:/show/e3.mkv"));
}

TEST_F(PlayerPageTest, TheStatusStripsShowOnlyOverPlainStartedPlayback) {
    queue.setQueue({episode(1), episode(2)}, 0);
    std::vector<bool> beforeStart;
    // Connected before attach, so the changes made while the page starts are caught as well.
    openPage(episode(1), false, [&] {
        QObject::connect(page.get(), &PlayerPageController::changed,
                         [&] { beforeStart.push_back(page->statusStripsSuppressed()); });
    });
    EXPECT_FALSE(beforeStart.empty());
    // Counts the moments at which the strips were allowed, and there may be none. The check before
    // it is needed because an empty list would pass this one without showing anything.
    EXPECT_EQ(std::count(beforeStart.begin(), beforeStart.end(), false), 0)
        << "nothing new shows during start-up";
    startPlaying();
    EXPECT_FALSE(page->statusStripsSuppressed());

    page->showExitConfirmation();
    EXPECT_TRUE(page->statusStripsSuppressed());
    page->hideExitConfirmation();
    EXPECT_FALSE(page->statusStripsSuppressed());

    std::vector<bool> whileSwitching;
    QObject::connect(page.get(), &PlayerPageController::changed, [&] {
        if (page->switchingItem())
            whileSwitching.push_back(page->statusStripsSuppressed());
    });
    page->playNext();
    settle();
    EXPECT_FALSE(whileSwitching.empty());
    EXPECT_EQ(std::count(whileSwitching.begin(), whileSwitching.end(), false), 0);
    startPlaying();
    EXPECT_FALSE(page->statusStripsSuppressed());
}

TEST_F(PlayerPagePushTest, TheDesktopsMediaSessionFollowsTheItemAndItsCommandsReachThePage) {
    RecordingAudioSession desktop;
    audioController = &desktop;
    queue.setQueue({episode(1), episode(2)}, 0);
    openPage(episode(1), false, [&] {
        view = std::make_unique<PlayerPageView>();
        view->setTimers(timers.starter());
        view->setController(page.get());
    });
    // The first of two episodes has a next and no previous. Seeking is offered later, once
    // playback has started, which is the change the following check sees.
    EXPECT_EQ(desktop.events, QStringList{"open Episode 1 AudioSessionActions(next: true, "
                                          "previous: false, seek: false)"});
    startPlaying();
    EXPECT_EQ(desktop.events.back(),
              "update AudioSessionActions(next: true, previous: false, seek: true)");

    session.playerState.isPlaying = true;
    session.calls.clear();
    desktop.command(MediaCommandKind::pause);
    settle();
    EXPECT_EQ(session.calls.filter("pause"), QStringList{"pause"});

    desktop.events.clear();
    page->playNext();
    settle();
    // The queue moved first, then the switch brought the new item's title.
    EXPECT_EQ(desktop.events,
              QStringList({"update AudioSessionActions(next: false, previous: true, seek: true)",
                           "update Episode 2"}));

    // Once the page left, commands no longer reach it; the session ends after the player's
    // release.
    page->closePlayer();
    session.calls.clear();
    desktop.command(MediaCommandKind::play);
    settle();
    EXPECT_TRUE(session.calls.filter("play").isEmpty());
    view.reset();
    page.reset();
    settle();
    EXPECT_EQ(desktop.events.back(), "release");
    EXPECT_TRUE(session.calls.contains("release"));
    audioController = nullptr;
}

TEST_F(PlayerPagePushTest, TheLoneSeekStripsSeekIsSavedWhereItLanded) {
    session.seeksMove = true;
    sources.adapters[QStringLiteral("s1")] = std::make_shared<ReportTakingServer>();
    openPage(remoteItem(QStringLiteral("s1")), true, [&] {
        view = std::make_unique<PlayerPageView>();
        view->setTimers(timers.starter());
        view->setController(page.get());
        view->setViewWidth(1000);
        view->setViewHeight(600);
    });
    startPlaying(20s);
    ASSERT_TRUE(page->run().resume.resumeSettled);
    // Lets the controls hide after their three seconds, so the seek strip stands alone as the test
    // needs it. The history is emptied afterwards, since saves may have been made in the meantime.
    tick(3s);
    historyWrites.clear();
    // Halfway along a strip 1000 wide, in a film of 600 s, is 300 s. No timer is moved before the
    // check, so the one entry was written because of the seek and not by the regular ten-second
    // save.
    view->seekStripSeek(500, 1000);
    settle();
    ASSERT_EQ(historyWrites.size(), 1u);
    EXPECT_EQ(historyWrites[0].position, 300s);
}

} // namespace
} // namespace kestro
