/*
 * Chooses the subtitle and audio tracks for the file a run is playing and hands the engine the
 * sidecar subtitles to choose from. A subtitle pass draws on the files beside a downloaded copy,
 * on the external tracks of the server's handle, or on sidecars streamed from an SMB or WebDAV
 * folder, and ends in the server's default track or in matching by language. Subtitle and audio
 * passes number themselves with separate generations in the run's state and compare them after
 * waiting, so a newer pass makes an older one of its kind stop. Position ticks feed a running pass
 * from outside: they complete the playback-start promise and drive the late-switch window.
 */
#include "domain/playback/run/playback_track_choice.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "core/localization/locale_settings.h"
#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "domain/download/download_manager.h"
#include "domain/engine/stream_tuning.h"
#include "domain/media/sidecar_matching.h"
#include "domain/player/audio_track_selector.h"
#include "domain/player/player_tracks.h"
#include "domain/sources/file_system_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/subtitle/sidecar_copies.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "domain/subtitle/subtitle_language_matcher.h"
#include "domain/playback/run/playback_run.h"
#include "domain/playback/run/player_session.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kPlaybackTrackChoiceTag = QStringLiteral("Subtitle");
// A numbered copy's ".2" at the end of a label ("chs.2" is labelled "chs").
const QRegularExpression kLocalSubtitleCopyNumber(QStringLiteral("\\.\\d+$"));

bool endsWithIgnoringCase(const QString& name, QLatin1String tail) {
    return name.endsWith(tail, Qt::CaseInsensitive);
}

} // namespace

// Text tracks pass whatever mpvCanRender says; only a bitmap track needs it. The subtitle pass
// hands this test to the server-default, smart and late selections alike.
bool PlaybackTrackChoice::isSubtitleUsable(const SubtitleTrackInfo& track) {
    return !track.isBitmapSubtitle() || track.mpvCanRender;
}

// Takes the name from the file really open when that is local, and otherwise from the item's path,
// because a stream URL need not end in the file's name. Without an item the result is empty.
QString PlaybackTrackChoice::playingFileStem() const {
    if (!run_.item)
        return {};
    const QString url = run_.open.openedUrl.value_or(run_.item->url());
    if (url.startsWith(QStringLiteral("file://")))
        return fileStem(QFileInfo(QUrl(url).toLocalFile()).fileName());
    // A bare path counts as a file name only while a local file plays; otherwise the item's path
    // below decides.
    if (run_.open.playingLocalFile && url.startsWith(u'/'))
        return fileStem(QFileInfo(url).fileName());
    // The last section of "shows/s01/e02.mkv" is "e02.mkv". An item without a path yields an empty
    // name.
    return fileStem(run_.item->path().value_or(QString()).section(u'/', -1));
}

// Takes the current load out of the run's state before cancelling it, and returns it so that
// removeStraySidecars can wait until it is idle. Returns null when no load was set.
std::shared_ptr<SidecarLoad> PlaybackTrackChoice::retireStreamingSidecars() {
    std::shared_ptr<SidecarLoad> old = std::exchange(run_.trackChoice.streamingSidecars, nullptr);
    if (old)
        old->cancel();
    // The promise belongs to the retired load. Until startStreamingSidecars makes a new one,
    // position ticks find nothing to complete.
    run_.trackChoice.playbackStarted.reset();
    return old;
}

void PlaybackTrackChoice::onPosition(microseconds position) {
    PlayerSession* session = run_.session();
    if (!session)
        return;
    const PlayerState& state = session->state();
    // Ticks go on after playback has started, so isDone keeps the promise from being completed a
    // second time.
    if (run_.trackChoice.playbackStarted && !run_.trackChoice.playbackStarted->isDone() &&
        isPlaybackStartSignal(state.duration, state.isBuffering, position))
        run_.trackChoice.playbackStarted->complete();
    // The window is told only whether playback buffers or plays; the position itself is not passed
    // on.
    if (run_.trackChoice.lateSwitchWindow)
        run_.trackChoice.lateSwitchWindow->onPosition(state.isBuffering, state.isPlaying);
}

// Builds the stricter test for work that touches the engine's track list. Besides the run and the
// generation, it requires that the session still holds the lease copied here and still plays the
// media of this epoch, so subtitles of one file are not added to the next.
std::function<bool()> PlaybackTrackChoice::sidecarPassCurrent(std::optional<qint64> epoch,
                                                              int generation) const {
    const RunAlive alive = run_.alive();
    const std::optional<PlayerLease> lease = run_.lease;
    return [this, alive, lease, epoch, generation] {
        // alive comes first because the rest reads run_ through this, which may be gone once the
        // run has ended.
        if (!alive || run_.closing || run_.trackChoice.subtitleChoiceGeneration != generation)
            return false;
        PlayerSession* session = run_.session();
        return session && session->holds(lease) && session->mediaEpoch() == epoch;
    };
}

// Runs one subtitle pass: it retires the old sidecars, starts the new streamed ones in the
// background, loads local or server subtitles, then selects. Another call may start during any
// wait here, so the pass tests current() before it goes on to act on the run.
QCoro::Task<> PlaybackTrackChoice::applySmartSubtitle() {
    const RunAlive alive = run_.alive();
    // Raising the number outdates earlier passes: one that waits with g = 3 finds 4 on waking and
    // stops. This happens before the early return below, so a call without an item also ends the
    // pass before it.
    const int g = ++run_.trackChoice.subtitleChoiceGeneration;
    const std::function<bool()> current = [this, alive, g] {
        return alive && !run_.closing && run_.trackChoice.subtitleChoiceGeneration == g;
    };
    PlayerSubtitleChoice* choice = run_.services().subtitleChoice;
    if (!choice || !run_.item || !current())
        co_return;
    // A copy, because the run's item may change while this coroutine is suspended.
    const PlayerMediaItem item = *run_.item;
    const auto& subtitleLanguage = run_.services().subtitleLanguage;
    const QString language = subtitleLanguage ? subtitleLanguage().value_or(QString()) : QString();
    const bool local = run_.open.playingLocalFile;
    fileLog().info(
        kPlaybackTrackChoiceTag,
        QStringLiteral("_applySmartSubtitle: preferredLanguage=%1, isLocal=%2, hasHandle=%3")
            .arg(language, local ? QStringLiteral("true") : QStringLiteral("false"),
                 item.playbackHandle() ? QStringLiteral("true") : QStringLiteral("false")));
    PlayerSession* session = run_.session();
    // Taken before the first wait, so that the sidecar work is tied to the file playing now and
    // not to one opened in the meantime.
    const std::optional<qint64> epoch = session ? session->mediaEpoch() : std::nullopt;
    choice->setVideoStem(playingFileStem());
    // Must come before the new load starts: startStreamingSidecars puts its load and promise into
    // the same fields, and retiring later would cancel the new load instead of the old one.
    const std::shared_ptr<SidecarLoad> old = retireStreamingSidecars();
    // A local file gets a future that is already done and holds null, so the selection below can
    // take a load in both cases.
    SharedFuture<std::shared_ptr<SidecarLoad>> sidecars =
        SharedFuture<std::shared_ptr<SidecarLoad>>::ready(std::shared_ptr<SidecarLoad>{});
    // Not awaited here: the folder lookup runs alongside the handle work, and the selection
    // receives its future.
    if (!local)
        sidecars = SharedFuture<std::shared_ptr<SidecarLoad>>::fromTask(
            startStreamingSidecars(item, epoch, g, language));
    const SharedFuture<void> strayDone =
        SharedFuture<void>::fromTask(removeStraySidecars(old, epoch, g));
    if (local) {
        QCoro::Task<> loading = loadLocalSubtitles(item, current);
        co_await std::move(loading);
        if (!current())
            co_return;
    }

    // The handle of the current open wins over the one the item carries.
    std::optional<PlaybackHandle> handle = run_.open.playbackHandle ? run_.open.playbackHandle : item.playbackHandle();
    // Asks the routes only while the run has no handle of its own, even if the item carries one.
    // When nothing is resolved, the item's handle stays in use.
    if (!local && !run_.open.playbackHandle && item.sourceId() && item.path()) {
        QCoro::Task<std::optional<PlaybackHandle>> resolving =
            run_.routes().resolvePlaybackHandle(*item.sourceId(), *item.path());
        const std::optional<PlaybackHandle> resolved = co_await std::move(resolving);
        fileLog().info(kPlaybackTrackChoiceTag,
                       QStringLiteral("Resolved playback handle: ") +
                           (resolved ? QStringLiteral("ok (%1 subtitle tracks)")
                                           .arg(resolved->subtitleTracks.size())
                                     : QStringLiteral("null")));
        if (!current())
            co_return;
        if (resolved) {
            // Stored in the run, so a later pass that still finds it there neither resolves again
            // nor reports the playback start a second time.
            run_.open.playbackHandle = resolved;
            run_.adoptPlayMethod(resolved);
            // Spawned rather than awaited, so the subtitle choice does not wait for the server to
            // take the report.
            spawn(run_.reports().reportPlaybackStart(), QStringLiteral("PlayerPage"));
            handle = resolved;
        }
    }
    const PlayerSubtitleChoice::UsableTest usable = &PlaybackTrackChoice::isSubtitleUsable;
    if (!local && handle) {
        run_.view().applyMarkersFromHandle(*handle);
        // The external tracks are loaded before the default is looked up, since the default may be
        // one of them. False means that this pass is outdated.
        QCoro::Task<bool> loading = loadHandleExternalSubtitles(*handle, current);
        if (!co_await std::move(loading))
            co_return;
        const auto& tracks = handle->subtitleTracks;
        const auto chosen =
            std::find_if(tracks.begin(), tracks.end(), [&handle](const MediaSubtitleTrack& t) {
                // Without a default id no track matches, and the pass goes on to matching by
                // language.
                return handle->defaultSubtitleTrackId && t.id == *handle->defaultSubtitleTrackId;
            });
        if (chosen != tracks.end()) {
            fileLog().info(kPlaybackTrackChoiceTag,
                           QStringLiteral("Using handle default subtitle: %1 (%2) stream=%3 ff=%4")
                               .arg(chosen->displayTitle.value_or(QString()),
                                    chosen->language.value_or(QString()))
                               .arg(chosen->streamIndex)
                               .arg(chosen->ffIndex ? QString::number(*chosen->ffIndex)
                                                    : QStringLiteral("null")));
            QCoro::Task<> selecting = choice->selectTrackByServerDefault(*chosen, usable);
            co_await std::move(selecting);
            // The server's choice is final for this pass; matching by language and late
            // reselection are not reached.
            co_return;
        }
    }
    if (!current())
        co_return;

    // Shared between the run's state, where onPosition drives it, and the reselect step below.
    // When a later pass puts its own window into the state, this pass still asks the one it made.
    const auto window = std::make_shared<LateSwitchWindow>();
    run_.trackChoice.lateSwitchWindow = window;
    // The partial flags of what the current load added, by the name the engine lists.
    const auto partials = [this, alive] {
        // Built anew at each call, because the load goes on adding sidecars while the selection
        // runs.
        QHash<QString, bool> flags;
        if (alive && run_.trackChoice.streamingSidecars) {
            for (const LoadedSidecar& sidecar : run_.trackChoice.streamingSidecars->added())
                flags.insert(sidecar.name, sidecar.partial);
        }
        return flags;
    };
    const CancellableTimerStarter timers = run_.services().timers;
    StreamingSidecarSelection selection;
    selection.isCurrent = current;
    selection.load = sidecars;
    selection.endLateTracks = [choice, alive] {
        if (alive)
            choice->endLateTracks();
    };
    selection.select = [choice, current, strayDone, timers, language,
                        usable](bool more) -> QCoro::Task<> {
        // Gives the removal of old copies up to 2 s, so that they are preferably gone before
        // tracks are compared, then selects whatever the outcome. The removal may itself wait 4 s
        // for the old load: if that load takes 3 s to become idle, the selection has already run
        // at 2 s and the copies leave afterwards.
        QCoro::Task<bool> stray = settlesWithin(milliseconds(2000), timers, strayDone);
        co_await std::move(stray);
        if (!current())
            co_return;
        fileLog().info(kPlaybackTrackChoiceTag,
                       QStringLiteral("Using smart matching with preferredLanguage=") + language);
        QCoro::Task<> selecting = choice->applySmartSubtitle(language, usable, more);
        co_await std::move(selecting);
    };
    selection.awaitListed = [choice, partials, current](QStringList names) -> QCoro::Task<bool> {
        if (!current())
            co_return false;
        // The flags go in before the wait, so the choice already knows which sidecars are partial
        // when the engine lists them.
        choice->setSidecarPartials(partials());
        QCoro::Task<bool> listing = choice->whenExternalTracksListed(std::move(names));
        co_return co_await std::move(listing);
    };
    selection.reselect = [choice, partials, window, language, usable,
                          current](bool more) -> QCoro::Task<> {
        if (!current())
            co_return;
        choice->setSidecarPartials(partials());
        // The window is passed as a question, not as a value, so one that closes during the
        // reselection can still be noticed.
        QCoro::Task<> reselecting = choice->reselectForLateTracks(
            language, [window] { return window->isOpen(); }, usable, more);
        co_await std::move(reselecting);
    };
    QCoro::Task<> choosing = selectWithStreamingSidecars(std::move(selection), timers);
    co_await std::move(choosing);
}

// Loads the sidecars lying beside the downloaded file, one after another. The parameters are taken
// by value, because a coroutine's references could dangle across its waits. A failure is logged
// and goes no further, so the pass continues with what was loaded up to then.
QCoro::Task<> PlaybackTrackChoice::loadLocalSubtitles(PlayerMediaItem item,
                                                      std::function<bool()> current) {
    DownloadManager* downloads = run_.services().downloads;
    PlayerSubtitleChoice* choice = run_.services().subtitleChoice;
    if (!downloads || !choice || !item.sourceId() || !item.path())
        co_return;
    try {
        QCoro::Task<std::optional<QString>> looking =
            downloads->getLocalPath(*item.sourceId(), *item.path());
        const std::optional<QString> localPath = co_await std::move(looking);
        if (!localPath || !current())
            co_return;
        const QFileInfo file(*localPath);
        const QString folder = file.absolutePath();
        const QString stem = fileStem(file.fileName());
        // Reads the folder on a pool thread, so a slow disk does not hold up the caller. The
        // lambda works on its own copy of the path and touches nothing of the run.
        QCoro::Task<std::optional<QStringList>> listing =
            runOn(threadPool(QStringLiteral("LocalSubtitles"), 1),
                  [folder]() -> std::optional<QStringList> {
                      const QDir dir(folder);
                      if (!dir.exists())
                          return std::nullopt;
                      // Hidden is needed for files whose names begin with a dot, which Qt leaves
                      // out by default on Unix systems.
                      return dir.entryList(QDir::Files | QDir::Hidden);
                  });
        const std::optional<QStringList> names = co_await std::move(listing);
        if (!names || !current())
            co_return;
        debugConsole(QStringLiteral("[Subtitle] Scanning for local subtitles in ") + folder);
        for (const QString& name : subtitleSidecarsToLoad(file.fileName(), *names)) {
            // The label is what the sidecar's name adds to the video's, or the sidecar's own stem
            // when sidecarTail finds nothing.
            QString label = sidecarTail(name, stem).value_or(fileStem(name));
            // Only one number at the very end goes: "en.10" becomes "en" and "chs.2.3" becomes
            // "chs.2", while a plain "2" without a dot stays. A label of just ".2" ends up empty
            // and becomes "Unknown" below.
            label.remove(kLocalSubtitleCopyNumber);
            if (label.isEmpty())
                label = QStringLiteral("Unknown");
            debugConsole(QStringLiteral("[Subtitle] Loading local subtitle: %1 (language: %2)")
                             .arg(name, label));
            // Tested again for each file, because the load of the previous one suspended this
            // coroutine.
            if (!current())
                co_return;
            // The language tag is read from the full file name, so the trimming of the label does
            // not affect it.
            QCoro::Task<> loading = choice->loadExternalSubtitle(
                QDir(folder).filePath(name), sidecarLanguageTag(name, stem), label);
            co_await std::move(loading);
        }
    } catch (...) {
        fileLog().warning(kPlaybackTrackChoiceTag,
                          QStringLiteral("Failed to load local subtitles: ") +
                              describeException(std::current_exception()));
    }
}

// Starts streaming the sidecars that lie in the video's folder on the server, and returns the load
// without waiting for it to finish. Null means there is nothing to wait for: a required service,
// lease or epoch is absent, the source is neither SMB nor WebDAV, the pass is outdated, or an
// error was caught.
QCoro::Task<std::shared_ptr<SidecarLoad>>
PlaybackTrackChoice::startStreamingSidecars(PlayerMediaItem item, std::optional<qint64> epoch,
                                            int generation, QString preferredLanguage) {
    SourceManager* sources = run_.services().sources;
    StreamingSidecarLoader* loader = run_.services().sidecarLoader;
    PlayerSession* session = run_.session();
    if (!item.sourceId() || !item.path() || !epoch || !session || !run_.lease ||
        !sources || !loader)
        co_return std::shared_ptr<SidecarLoad>{};
    const std::function<bool()> current = sidecarPassCurrent(epoch, generation);
    const RunAlive alive = run_.alive();
    try {
        QCoro::Task<std::optional<MediaSource>> looking = sources->getSource(*item.sourceId());
        const std::optional<MediaSource> source = co_await std::move(looking);
        if (!source || (source->type != SourceType::smb && source->type != SourceType::webdav) ||
            !current())
            co_return std::shared_ptr<SidecarLoad>{};
        QCoro::Task<std::shared_ptr<SourceAdapter>> adapting = sources->getAdapter(*item.sourceId());
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(adapting);
        // The cast yields null for an adapter that is not built on the file system base, and no
        // folder can then be searched.
        auto folder = std::dynamic_pointer_cast<FileSystemAdapterBase>(adapter);
        if (!folder || !current())
            co_return std::shared_ptr<SidecarLoad>{};
        QCoro::Task<SidecarEngine> engaging = session->sidecarEngine();
        const SidecarEngine engine = co_await std::move(engaging);
        if (!current())
            co_return std::shared_ptr<SidecarLoad>{};
        // Made only after the last wait and test, so an outdated pass cannot replace the promise
        // of a newer one. It must exist before its future is taken for the request below.
        run_.trackChoice.playbackStarted.emplace();
        // The load can outlive the session. QPointer turns null when the session is destroyed, and
        // drawable then answers false for the bitmap formats.
        const QPointer<PlayerSession> engineSession(session);
        // Tells by the ending whether the engine can draw a sidecar: .idx is asked about as a DVD
        // subtitle, .sup as PGS, in upper or lower case. Other names count as drawable without
        // asking.
        const auto drawable = [engineSession](const QString& name) {
            if (endsWithIgnoringCase(name, QLatin1String(".idx")))
                return engineSession &&
                       engineSession->canRenderNatively(QStringLiteral("dvd_subtitle"), true);
            if (endsWithIgnoringCase(name, QLatin1String(".sup")))
                return engineSession &&
                       engineSession->canRenderNatively(QStringLiteral("hdmv_pgs_subtitle"), true);
            return true;
        };
        SidecarLoadRequest request;
        request.sourceId = *item.sourceId();
        request.adapter = std::static_pointer_cast<FolderBrowsable>(folder);
        request.videoPath = *item.path();
        request.isCurrent = current;
        request.started = run_.trackChoice.playbackStarted->future();
        // Judged by the URL that was really opened, and by the item's URL only while none is
        // known.
        request.mayOpenLocalFiles = classifyForTuning(run_.open.openedUrl.value_or(item.url())) ==
                                    StreamTuningKind::localOrLoopback;
        const EngineCommand command = engine.command;
        request.add = [command](QString path, QString name,
                                std::optional<QString> language) -> QCoro::Task<int> {
            // With "auto", mpv adds the track without selecting it, which leaves the decision to
            // the selection step. A missing language is sent as an empty argument.
            QCoro::Task<int> adding = command({QStringLiteral("sub-add"), path,
                                               QStringLiteral("auto"), name,
                                               language.value_or(QString())});
            co_return co_await std::move(adding);
        };
        request.fetchFirst = [drawable, preferredLanguage](const QString& name,
                                                           const std::optional<QString>& language,
                                                           bool partial) {
            return subtitle_language::sidecarFetchFirst(name, language, preferredLanguage,
                                                        drawable(name), partial);
        };
        request.rank = [drawable, preferredLanguage](const QString& name,
                                                     const std::optional<QString>& language,
                                                     bool partial) {
            return subtitle_language::sidecarPriority(name, language, preferredLanguage,
                                                      drawable(name), partial);
        };
        std::shared_ptr<SidecarLoad> load = loader->load(std::move(request));
        // Kept in the state so that the next pass can cancel it and the partial flags can be read
        // from it.
        run_.trackChoice.streamingSidecars = load;
        // Once the load is over, copies it did not queue leave the engine.
        spawn(
            [](PlaybackTrackChoice* self, RunAlive alive, std::shared_ptr<SidecarLoad> load,
               std::function<bool()> current) -> QCoro::Task<> {
                // self, alive, load and current are parameters and not captures: the coroutine
                // outlives the lambda object, and only parameters are copied into its frame. self
                // is used only after alive has been tested.
                const SharedFuture<void> done = load->done();
                co_await done;
                if (!alive || !current())
                    co_return;
                // Read after the load is done, so that paths queued late in the load are kept too.
                QCoro::Task<> removing = self->removeStraySidecarTracks(current, load->queuedPaths());
                co_await std::move(removing);
            }(this, alive, load, current),
            QStringLiteral("PlayerPage"));
        co_return load;
    } catch (...) {
        // The error ends here as a null load, and the selection goes on without streamed sidecars.
        fileLog().info(kPlaybackTrackChoiceTag,
                       QStringLiteral("Streaming sidecars not looked for: ") +
                           describeException(std::current_exception()));
    }
    co_return std::shared_ptr<SidecarLoad>{};
}

// Clears out what the retired load left in the engine. Without an old load there is nothing to do,
// and the future the selection waits for completes at once.
QCoro::Task<> PlaybackTrackChoice::removeStraySidecars(std::shared_ptr<SidecarLoad> old,
                                                       std::optional<qint64> epoch,
                                                       int generation) {
    if (!old || !run_.session() || !run_.lease || !epoch)
        co_return;
    const RunAlive alive = run_.alive();
    const std::function<bool()> current = sidecarPassCurrent(epoch, generation);
    const CancellableTimerStarter timers = run_.services().timers;
    // An addition still under way could land after the cleanup, so the old load gets up to 4 s to
    // become idle. The cleanup follows even if it does not.
    QCoro::Task<bool> idle = settlesWithin(milliseconds(4000), timers, old->idle());
    co_await std::move(idle);
    if (!alive || !current())
        co_return;
    // Looked up after the wait, because the new load may have started during it and its copies
    // must stay. While there is none, nothing is kept.
    const std::shared_ptr<SidecarLoad> next = run_.trackChoice.streamingSidecars;
    QCoro::Task<> removing =
        removeStraySidecarTracks(current, next ? next->queuedPaths() : QSet<QString>{});
    co_await std::move(removing);
}

// Removes sidecar copies from the engine's track list, except the paths in kept. It serves both
// the cleanup before a selection and the one after a finished load; a failure is only logged.
QCoro::Task<> PlaybackTrackChoice::removeStraySidecarTracks(std::function<bool()> current,
                                                            QSet<QString> kept) {
    PlayerSession* session = run_.session();
    if (!session)
        co_return;
    const std::optional<QString> base = run_.services().sidecarCopiesBase;
    try {
        QCoro::Task<SidecarEngine> engaging = session->sidecarEngine();
        const SidecarEngine engine = co_await std::move(engaging);
        QCoro::Task<QString> rooting = sidecarCopiesRoot(base);
        const QString root = co_await std::move(rooting);
        if (!current())
            co_return;
        // The kestro:: prefix is needed to reach the free function, since the member of the same
        // name hides it here.
        QCoro::Task<int> removing = kestro::removeStraySidecars(
            engine.command, root, current, [kept] { return kept; }, engine.trackList);
        co_await std::move(removing);
    } catch (...) {
        fileLog().info(kPlaybackTrackChoiceTag,
                       QStringLiteral("Stray subtitle copies not checked: ") +
                           describeException(std::current_exception()));
    }
}

// Hands the server's external tracks to the subtitle choice one by one. The result says whether
// the pass is still current, not whether something was loaded: a handle without external tracks
// gives true.
QCoro::Task<bool> PlaybackTrackChoice::loadHandleExternalSubtitles(PlaybackHandle handle,
                                                                   std::function<bool()> current) {
    PlayerSubtitleChoice* choice = run_.services().subtitleChoice;
    std::vector<MediaSubtitleTrack> externals;
    for (const MediaSubtitleTrack& track : handle.subtitleTracks) {
        if (track.isExternal)
            externals.push_back(track);
    }
    fileLog().info(kPlaybackTrackChoiceTag,
                   QStringLiteral("Handle subtitle tracks: %1 total, %2 external (sidecar)")
                       .arg(handle.subtitleTracks.size())
                       .arg(externals.size()));
    int loaded = 0;
    for (const MediaSubtitleTrack& track : externals) {
        // The name falls back from title to language to an empty string.
        const QString name = track.displayTitle.value_or(track.language.value_or(QString()));
        if (!track.externalUrl || track.externalUrl->isEmpty()) {
            fileLog().warning(kPlaybackTrackChoiceTag,
                              QStringLiteral("External subtitle \"%1\" has no delivery "
                                             "URL — skipped")
                                  .arg(name));
            // A skipped track is not counted: with three external tracks, one of them without a
            // URL, the closing log line reads 2/3.
            continue;
        }
        if (!current())
            co_return false;
        fileLog().info(kPlaybackTrackChoiceTag,
                       QStringLiteral("Loading external subtitle: %1 (%2) from %3")
                           .arg(track.displayTitle.value_or(QString()),
                                track.language.value_or(QString()), *track.externalUrl));
        QCoro::Task<> loading = choice->loadExternalSubtitle(*track.externalUrl, track.language, name);
        co_await std::move(loading);
        ++loaded;
    }
    if (!externals.empty())
        fileLog().info(
            kPlaybackTrackChoiceTag,
            QStringLiteral("External subtitles loaded: %1/%2").arg(loaded).arg(externals.size()));
    // Asked once more, because the pass may have been outdated during the last load.
    co_return current();
}

// The mark has to be set before the subtitle pass is spawned, as that pass uses the same choice
// object. The two passes then run independently of each other.
void PlaybackTrackChoice::chooseAgain() {
    if (PlayerSubtitleChoice* choice = run_.services().subtitleChoice)
        choice->markStreamReopened();
    spawn(applySmartSubtitle(), QStringLiteral("PlayerPage"));
    spawn(applySmartAudioTrack(), QStringLiteral("PlayerPage"));
}

// Waits for the engine's audio tracks and the decoder knowledge, then switches only if the best
// track is not the default. It has its own generation, so a new subtitle pass does not stop it.
QCoro::Task<> PlaybackTrackChoice::applySmartAudioTrack() {
    const RunAlive alive = run_.alive();
    const int n = ++run_.trackChoice.audioChoiceGeneration;
    const auto current = [this, alive, n] {
        return alive && !run_.closing && run_.trackChoice.audioChoiceGeneration == n;
    };
    PlayerSession* session = run_.session();
    if (!session)
        co_return;
    // Pseudo entries do not count, so a list holding nothing else is treated as not yet filled.
    const auto listed = [session] {
        for (const velune::AudioTrack& track : session->audioTracks()) {
            if (!isPseudoTrackId(track.id))
                return true;
        }
        return false;
    };
    // Polls at most 10 times, 200 ms apart, so about 2 s in all, and not at all when a real track
    // is already listed. After that the pick is made from whatever is there.
    for (int waits = 0; !listed() && waits < 10; ++waits) {
        QCoro::Task<> waiting = delay(milliseconds(200), run_.services().timers);
        co_await std::move(waiting);
        if (!current())
            co_return;
    }
    // Awaited before the pick, because the pick reads the session's decoder capability.
    co_await session->decoderKnowledgeLoaded();
    if (!current())
        co_return;
    // The language comes from the app's locale, not from the subtitle preference; a locale other
    // than zh counts as English.
    const QString language = LocaleSettings::instance().currentLocale() == AppLocale::zh
                                 ? QStringLiteral("zh")
                                 : QStringLiteral("en");
    const std::optional<AudioTrackPick> pick =
        selectBestAudioTrack(session->audioTracks(), session->decoderCapability(), language);
    // When the default is already the best pick, the engine is left alone and no track switch
    // takes place.
    if (!pick || !pick->differsFromDefault || !current())
        co_return;
    debugConsole(QStringLiteral("[AudioTrack] Auto-picking %1 (%2) — reason=%3")
                     .arg(pick->track.codec.value_or(QString()),
                          pick->track.language.value_or(QString()), pick->reason));
    co_await session->setAudioTrack(pick->track);
}

} // namespace kestro
