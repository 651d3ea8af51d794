// The local history on a real file: removing one show's continue-watching group (24 episodes
// in two season folders) from a history of 10,000 rows, its hero images and the reload
// included (goal: at most 50 ms).

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "await_task.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/daos/media_ref_dao.h"
#include "domain/history/history_service.h"
#include "domain/sources/source_manager.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "toolkit/clock.h"

namespace {

using namespace kestro;
using bench::await;

// The total includes the show's own 24 episodes, so the filler rows number 10,000 - 2 × 12 =
// 9,976.
constexpr int kRows = 10'000;
constexpr int kSeasons = 2;
constexpr int kEpisodes = 12;

// Answers the one local source; the history asks nothing else.
class OneSourceManager final : public SourceManager {
public:
    // Its id must stay equal to the "l1" that prefixes the media ids and fills the source column
    // in the rows written below.
    MediaSource source;
    OneSourceManager() {
        source.id = QStringLiteral("l1");
        source.type = SourceType::local;
    }
    // The requested ids are ignored: whatever is asked for, the map holds the single source under
    // its own id.
    QCoro::Task<QHash<QString, MediaSource>> getSourcesByIds(std::vector<QString>) override {
        QHash<QString, MediaSource> found{{source.id, source}};
        co_return found;
    }
    QCoro::Task<std::optional<MediaSource>> getSource(QString) override {
        std::optional<MediaSource> found = source;
        co_return found;
    }
    // With no co_await or co_return in its body this is a plain function, not a coroutine, so it
    // throws at the call itself, before a task exists to be awaited. The same holds for the other
    // overrides that throw.
    QCoro::Task<std::vector<MediaSource>> getAllSources() override { throw unused(); }
    QCoro::Task<std::optional<MediaSource>> getSettledSource(QString) override { throw unused(); }
    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString) override { throw unused(); }
    QCoro::Task<> addSource(MediaSource) override { throw unused(); }
    QCoro::Task<> updateSource(MediaSource, std::optional<CredentialStatus>) override {
        throw unused();
    }
    QCoro::Task<> deleteSource(QString) override { throw unused(); }
    QCoro::Task<ConnectionResult> testConnection(MediaSource) override { throw unused(); }
    QCoro::Task<> reorderMediaLibrary(std::vector<MediaLibraryReorderEntry>, int, int) override {
        throw unused();
    }
    QCoro::Task<> updateLastAccess(QString) override { throw unused(); }
    QCoro::Task<std::optional<CredentialStatus>> credentialProblemOf(QString, bool) override {
        throw unused();
    }
    void releaseUnsavedLogin(const MediaSource&) override { throw unused(); }
    QCoro::Task<std::vector<MediaServerLogin>> readableLogins() override { throw unused(); }
    void releaseForgottenLogins(std::vector<MediaServerLogin>) override { throw unused(); }
    QCoro::Task<> disposeAll() override { throw unused(); }

private:
    static std::logic_error unused() { return std::logic_error("not used by the history"); }
};

// Season 2, episode 3 gives "l1:/Show/Season 2/E3.mkv". Both season folders sit below /Show, the
// folder that the removal's group key names.
QString showEpisode(int season, int episode) {
    return QStringLiteral("l1:/Show/Season %1/E%2.mkv").arg(season).arg(episode);
}

// Rows and references for the show's episodes, and for the rest in folders of 10 files.
void fill(AppDatabase& db, bool showOnly) {
    HistoryDao& history = db.historyDao();
    MediaRefDao& refs = db.mediaRefDao();
    const Timestamp now = Clock::instance().now();
    auto body = [&history, &refs, now, showOnly](DbConnection& c) {
        // One transaction covers the whole batch, so the rows are not committed one by one.
        c.transaction([&](DbConnection& c) {
            auto add = [&](const QString& id, int age) {
                const Timestamp at = Timestamp::fromMicros(now.microsSinceEpoch - age * 1'000'000);
                history.upsertHistoryWithOrigin(c, id, 60'000, 1'200'000, false, at,
                                                PlaybackOrigin::browser);
                // The path and file name are cut from the id: mid(3) drops "l1:", and the last
                // section after a slash is the name. "l1:/Folder 0/file 7.mkv" gives "/Folder
                // 0/file 7.mkv" and "file 7.mkv". All rows name the same two images.
                refs.upsertMediaRef(
                    c, MediaRefsCompanion::insert(id, QStringLiteral("l1"), id.mid(3),
                                                  id.section(u'/', -1), now,
                                                  QStringLiteral("thumbnails/thumb_1.jpg"),
                                                  QStringLiteral("hero_screenshots/hero_1.jpg")));
            };
            for (int s = 1; s <= kSeasons; ++s)
                for (int e = 1; e <= kEpisodes; ++e)
                    add(showEpisode(s, e), 500 + s * 100 + e);
            // The refill between iterations stops here, since the removal targets only the show
            // and the filler rows can stay.
            if (showOnly)
                return;
            // Integer division groups the files by ten: i = 0 to 9 go to "Folder 0", and the last,
            // i = 9,975, to "Folder 997", which gets six files.
            for (int i = 0; i < kRows - kSeasons * kEpisodes; ++i)
                add(QStringLiteral("l1:/Folder %1/file %2.mkv").arg(i / 10).arg(i), i);
        });
    };
    await(db.run(std::move(body)));
}

void BM_RemoveGroupFromContinueWatching(benchmark::State& state) {
    QTemporaryDir dir;
    // Set before the services are built, so that a cache location resolved from this variable
    // falls inside the temporary directory.
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    auto db = AppDatabase::openFile(dir.filePath(QStringLiteral("kestro.db")));
    fill(*db, false);
    OneSourceManager sources;
    ThumbnailService thumbnails(*db);
    HistoryNotifier history(*db, thumbnails, sources);
    // The first load happens ahead of the loop and stays out of the measured time.
    await(history.refresh());
    for (auto _ : state) {
        await(history.removeGroupFromContinueWatching(QStringLiteral("l1:dir:/Show")));
        // Writing the 24 episodes back is setup for the next iteration, so the clock stands still
        // meanwhile.
        state.PauseTiming();
        fill(*db, true);
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    state.counters["members"] = kSeasons * kEpisodes;
}
// At the goal of 50 ms per removal, two seconds of measured time come to about 40 iterations.
BENCHMARK(BM_RemoveGroupFromContinueWatching)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
