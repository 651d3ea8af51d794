// The first subtitle selection of a video streamed from a loopback `rclone serve webdav`, with
// its sidecar files streamed beside it and added to libmpv, as the player page runs it: open,
// then the sidecar load and the selection around it. Goal: selected at most 1.5 s after the
// open began.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "await_task.h"
#include "core/localization/locale_settings.h"
#include "data/models/media_source.h"
#include "domain/engine/mpv_channel.h"
#include "domain/player/player_tracks.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "domain/subtitle/subtitle_language_matcher.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/rclone_sources.h"
#include "test_clip.h"
#include "toolkit/async/spawn.h"

namespace {

using namespace kestro;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Polls on the calling thread: each turn handles the Qt events already queued, for at most 5 ms,
// and then asks done again, so callbacks that need this thread can run while it waits. The last
// call of done counts a condition met in the final turn even if the limit has passed meanwhile.
bool turnLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done() && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Takes the values by copy, so sorting leaves the caller's order alone. At least one value is
// required, since an empty list has no middle. Five values give the one at index 2; four give the
// mean of indexes 1 and 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// A text track always passes; a bitmap track passes only when mpvCanRender is set. Both selection
// callbacks below use this same test, so they agree on which tracks are eligible.
bool drawable(const SubtitleTrackInfo& t) {
    return !t.isBitmapSubtitle() || t.mpvCanRender;
}

void FirstSelectionOverLoopbackWebDav(benchmark::State& state) {
    velune::Velune::ensureInitialized();
    // Pins the device language, so the expected pick, the English sidecar, does not depend on the
    // locale of the machine that runs this.
    DeviceLanguagesSource::instance().read = [] { return QStringList{QStringLiteral("en-US")}; };
    QTemporaryDir folder;
    const QString show = folder.filePath(QStringLiteral("root/Show"));
    QDir().mkpath(show);
    const QString clip = bench::makeClip(show);
    // makeClip always writes clip.mkv; the rename gives the video the base name Film, which the
    // sidecars written next share.
    if (clip.isEmpty() || !QFile::rename(clip, show + QStringLiteral("/Film.mkv"))) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    // Writes Film.en.srt to Film.es.srt, each with a single cue from 0.5 s to 4 s whose text is
    // the language code.
    for (const char* lang : {"en", "fr", "de", "es"})
        writeFile(show + QStringLiteral("/Film.%1.srt").arg(QLatin1String(lang)),
                  QByteArray("1\n00:00:00,500 --> 00:00:04,000\n") + lang + "\n\n");
    test::RcloneWebDav rclone;
    // The served folder is root, so Show sits at the top of the share. That is why the request
    // below names the video /Show/Film.mkv.
    if (!rclone.start(folder.filePath(QStringLiteral("root")),
                      folder.filePath(QStringLiteral("rclone.conf")))) {
        state.SkipWithError("rclone did not start");
        return;
    }

    const MediaSource source = kestro::test::rcloneWebDavSource(rclone);
    const auto adapter = std::make_shared<WebDavAdapter>(source);
    // The player opens this address by itself and not through the adapter, so the credentials
    // travel in the address.
    const QString url = QStringLiteral("http://%1:%2@127.0.0.1:%3/dav/Show/Film.mkv")
                            .arg(rclone.options().user, rclone.options().password)
                            .arg(rclone.port());

    velune::Player front{velune::PlayerConfiguration{}};
    auto& native = static_cast<velune::NativePlayer&>(front.platform());
    bench::await(native.initialized().wait());
    // Null outputs keep an audio device and a window out of the run, and with them their start-up
    // time.
    bench::await(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
    bench::await(native.setProperty(QStringLiteral("vo"), QStringLiteral("null")));
    MpvChannel* channel = bench::await(MpvChannel::ofNative(native).wait());
    SubtitleNotifier subtitles;

    std::vector<double> figures;
    for (auto _ : state) {
        // A new folder and a new loader for each open, so copies fetched in an earlier iteration
        // cannot shorten this one.
        QTemporaryDir copies;
        StreamingSidecarLoader loader(
            [&adapter] {
                // Only the remote path, the local target and the cancel token reach the adapter;
                // the first string and the trailing number are ignored.
                return SidecarDownloader{adapter.get(), [&adapter](QString, QString path, QString localPath,
                                                                   CancelToken token, qint64) {
                                             return adapter->downloadToFile(path, localPath, token);
                                         }};
            },
            CancellableTimerStarter{}, copies.path());
        // The notifier and the player live through all iterations, so the last open's state is
        // cleared here, before the clock starts.
        subtitles.reset();
        subtitles.attachPlayer(front, nullptr);
        PlayerTracks::of(front)->mediaChanging();

        const Clock::time_point began = Clock::now();
        bench::await(front.open(velune::Media(url), true));
        // The load receives this future while it is still pending. It is completed only after the
        // selection has been spawned, so the selection is already in place when the load learns
        // that playback started.
        SharedFuture<void>::Promise started;
        SidecarLoadRequest request;
        request.sourceId = source.id;
        request.adapter = adapter;
        request.videoPath = QStringLiteral("/Show/Film.mkv");
        request.isCurrent = [] { return true; };
        // The "auto" flag makes mpv add the track without selecting it, which leaves the choice to
        // the notifier. A sidecar without a known language passes an empty string.
        request.add = [channel](QString path, QString name, std::optional<QString> language) {
            return channel->command({QStringLiteral("sub-add"), path, QStringLiteral("auto"), name,
                                     language.value_or(QString())});
        };
        request.rank = [](const QString& name, const std::optional<QString>& language, bool partial) {
            return subtitle_language::sidecarPriority(name, language, QString(), true, partial);
        };
        request.fetchFirst = [](const QString& name, const std::optional<QString>& language,
                                bool partial) {
            return subtitle_language::sidecarFetchFirst(name, language, QString(), true, partial);
        };
        request.started = started.future();
        // A loopback stream may open the local files beside it.
        request.mayOpenLocalFiles = true;
        const std::shared_ptr<SidecarLoad> load = loader.load(std::move(request));
        // The selection expects a future of the load. The load already exists here, so the promise
        // is completed at once.
        SharedFuture<std::shared_ptr<SidecarLoad>>::Promise loadStarted;
        loadStarted.complete(load);

        StreamingSidecarSelection selection;
        selection.endLateTracks = [&subtitles] { subtitles.endLateTracks(); };
        selection.isCurrent = [] { return true; };
        selection.load = loadStarted.future();
        selection.reselect = [&subtitles](bool moreTracksComing) {
            return subtitles.reselectForLateTracks(QString(), [] { return true; }, drawable,
                                                   moreTracksComing);
        };
        selection.select = [&subtitles](bool moreTracksComing) {
            return subtitles.applySmartSubtitle(QString(), drawable, moreTracksComing);
        };
        selection.awaitListed = [&subtitles](QStringList names) {
            return subtitles.whenExternalTracksListed(std::move(names));
        };
        bool passDone = false;
        // The lambda captures nothing and takes its state as parameters, because parameters are
        // kept in the coroutine frame while captures would die with the temporary lambda at the
        // end of this statement. The flag is only pointed to, so passDone must outlive the
        // coroutine.
        spawn([](StreamingSidecarSelection s, bool* done) -> QCoro::Task<> {
            co_await selectWithStreamingSidecars(std::move(s));
            *done = true;
        }(std::move(selection), &passDone),
              QStringLiteral("bench"));
        started.complete();

        // A track counts once it is set, is not the "off" entry and the notifier is no longer
        // loading. The loop has to turn here, or the spawned selection could not advance.
        const bool selected = turnLoopUntil(
            [&subtitles] {
                const SubtitleState& s = subtitles.state();
                return s.selectedTrack && !s.selectedTrack->isOff() && !s.isLoading;
            },
            20s);
        // Read before the checks and the clean-up below, so neither is part of the figure.
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        if (!selected) {
            state.SkipWithError("no subtitle was selected");
            break;
        }
        // Speed alone proves nothing: with en-US as the device language, the pick among the four
        // sidecars has to be the English one.
        if (subtitles.state().selectedTrack->title != QStringLiteral("Film.en.srt"))
            state.SkipWithError("the selection was not the English sidecar");
        // The benchmark library takes seconds, the printed list milliseconds: 0.42 s is stored as
        // 420.
        state.SetIterationTime(seconds);
        figures.push_back(seconds * 1000.0);

        // The pass and the load still use locals of this iteration, such as the flag, the loader
        // and its folder, so both are waited for before the player stops and the scope ends.
        turnLoopUntil([&] { return passDone; }, 20s);
        bench::await(load->done().wait());
        bench::await(front.stop());
    }
    // Torn down from user to used: the notifier first, then the adapter, and last the player it
    // was attached to.
    subtitles.dispose();
    bench::await(adapter->dispose());
    bench::await(front.dispose());
    // The list is empty when the first open failed, and both median and max_element need at least
    // one value.
    if (!figures.empty())
        std::printf("first selection after the open: median %.1f ms, worst %.1f ms over %zu opens "
                    "(goal <= 1500 ms)\n",
                    median(figures), *std::max_element(figures.begin(), figures.end()),
                    figures.size());
}
// Manual time makes the library report the value given to SetIterationTime, so set-up and clean-up
// inside the loop stay out. With five opens the median is the third fastest.
BENCHMARK(FirstSelectionOverLoopbackWebDav)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

