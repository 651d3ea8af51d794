// The library pages in the tests' app window over a SQLite file:
// - the favourites page over 2,000 liked items and 20,000 history rows while one favourite's
//   progress is written (a second apart when playing): the time from the write until the
//   page has taken the history's new emission, and the UI thread's share of it (goal: at most
//   2 ms per emission), with the redraws counted (goal: none, the percents stay);
// - the tag filter over 10,000 tagged references and 50 tags, each reference carrying 5 of
//   them: choosing one tag (1,000 results) and letting it go again (all 10,000), each from the
//   change to the published result (goal: at most 5 ms each way);
// - the home page with 300 sources, from the push to the first frame with every row of the grid
//   and the cards of every row the window shows (goal: at most 100 ms), and on until every card
//   is made.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

#include "await_task.h"
#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/daos/playlist_dao.h"
#include "data/database/database_providers.h"
#include "data/models/local_config.h"
#include "domain/history/history_providers.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/tag/tag_providers.h"
#include "presentation/pages/favorites/favorites_page_model.h"
#include "presentation/pages/tag/tag_filter_notifier.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/library/library_fakes.h"
#include "support/app_view_fixture.h"
#include "support/library_scene.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unowned.h"
#include "toolkit/clock.h"
#include "ui_frames.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using namespace kestro;
using bench::await;

// Turns the event loop without sleeping until `done`, or gives up after `timeoutMs`.
bool spinUntil(const std::function<bool()>& done, qint64 timeoutMs = 2000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

constexpr int kLiked = 2'000;
constexpr int kHistoryRows = 20'000;

QString favoriteId(int i) {
    return QStringLiteral("l1:/Films/f%1.mkv").arg(i);
}

// Every liked item has a history row, 40 % into 100 minutes; the other rows are files that
// were played and never liked. Written as plain statements: the stores' logged writes would
// take minutes for this many rows.
void fillFavorites(AppDatabase& db) {
    const qint64 now = Clock::instance().now().microsSinceEpoch / 1'000'000;
    auto body = [now](DbConnection& c) {
        c.transaction([&](DbConnection& c) {
            for (int i = 0; i < kHistoryRows; ++i) {
                const QString id =
                    i < kLiked ? favoriteId(i) : QStringLiteral("l1:/Other/o%1.mkv").arg(i);
                c.execute(QStringLiteral("INSERT INTO play_histories (media_ref_id, position_ms, "
                                         "total_ms, finished, last_played) VALUES (?, ?, ?, 0, ?)"),
                          {id, qint64(2'400'000), qint64(6'000'000), now - i});
                if (i >= kLiked)
                    continue;
                c.execute(QStringLiteral("INSERT INTO media_refs (id, source_id, source_path, "
                                         "title, added_at) VALUES (?, 'l1', ?, ?, ?)"),
                          {id, id.mid(3), id.section(u'/', -1), now});
                c.execute(QStringLiteral("INSERT INTO playlist_items (playlist_id, media_ref_id, "
                                         "position, added_at) VALUES (?, ?, ?, ?)"),
                          {QString(kLikedPlaylistId), id, qint64(i), now});
            }
            c.execute(QStringLiteral("UPDATE playlists SET item_count = ? WHERE id = ?"),
                      {qint64(kLiked), QString(kLikedPlaylistId)});
        });
    };
    await(db.run(std::move(body)));
}

// Turns the event loop, idle between events, until `notifier` has changed to where `done`
// holds; gives up after two seconds.
bool waitForState(NotifierBase& notifier, const std::function<bool()>& done) {
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(&notifier, &NotifierBase::changed, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The tests' app window over a library file, with what the library pages read.
struct LibraryWindow {
    LibraryWindow() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        test::provideLibraryScene(app, *db, temp,
                                  std::make_shared<test::FakeSmbThumbnailService>());
    }
    // The file outlives the window's managers.
    test::TempDir temp;
    std::unique_ptr<AppDatabase> db =
        AppDatabase::openFile(temp.filePath(QStringLiteral("kestro.db")));
    test::AppViewFixture app;
};

void BM_FavoritesProgressEmission(benchmark::State& state) {
    LibraryWindow window;
    test::AppViewFixture& app = window.app;
    AppDatabase* db = window.db.get();
    PlaylistManager& playlists = app.container().read(playlistManagerProvider);
    waitForState(playlists, [&] { return !playlists.state().isLoading; });
    fillFavorites(*db);
    await(playlists.refresh());

    app.router().goToFavorites();
    FavoritesPageModel* model = nullptr;
    spinUntil([&] {
        QQuickItem* page =
            test::findVisualItem(app.window().contentItem(), QStringLiteral("favoritesPage"));
        model = page ? qobject_cast<FavoritesPageModel*>(page->property("model").value<QObject*>())
                     : nullptr;
        return model && model->contentState() == QStringLiteral("content");
    });
    if (!model || model->rows()->rowCount() != kLiked) {
        state.SkipWithError("the favourites did not load");
        return;
    }
    // A watch of one row, made after the page's: the database answers the watches of a write
    // in the order they were made, so this answer comes once the page has taken its own.
    QEventLoop* waiting = nullptr;
    int answers = 0;
    std::unique_ptr<QueryWatch> probe = db->historyDao().watchHistoriesByRefIds(
        {favoriteId(0)}, [&](const std::vector<PlayHistoryRow>&) {
            ++answers;
            if (waiting)
                waiting->quit();
        });
    spinUntil([&] { return answers == 1; });
    bench::waitForFrame(app.window());

    // The first write from the favourites marks the row last played, which is drawn once.
    qint64 positionMs = 2'400'000;
    await(db->historyDao().updatePosition(favoriteId(7), positionMs, 6'000'000,
                                          PlaybackOrigin::favorites));
    spinUntil([&] { return answers == 2; });
    const int redrawsBefore = model->historyRedraws();
    std::vector<double> latency;
    std::vector<double> uiCpu;
    for (auto _ : state) {
        const int seen = answers;
        // A tenth of a second a write: 200 writes stay at 40 %.
        positionMs += 100;
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = bench::threadCpuMs();
        await(db->historyDao().updatePosition(favoriteId(7), positionMs, 6'000'000,
                                              PlaybackOrigin::favorites));
        if (answers == seen) {
            QEventLoop loop;
            waiting = &loop;
            QTimer::singleShot(2000, &loop, &QEventLoop::quit);
            loop.exec();
            waiting = nullptr;
        }
        uiCpu.push_back(bench::threadCpuMs() - cpuBefore);
        latency.push_back(clock.nsecsElapsed() / 1e6);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (answers == seen) {
            state.SkipWithError("no emission after a write");
            break;
        }
    }
    state.counters["liked"] = kLiked;
    state.counters["history_rows"] = kHistoryRows;
    state.counters["write_to_emission_p50_ms"] = median(latency);
    state.counters["ui_cpu_p50_ms"] = median(uiCpu);
    state.counters["redraws"] = model->historyRedraws() - redrawsBefore;
}
BENCHMARK(BM_FavoritesProgressEmission)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr int kTaggedRefs = 10'000;
constexpr int kTags = 50;
constexpr int kTagsPerRef = 5;

void BM_TagFilterEachWay(benchmark::State& state) {
    test::TempDir temp;
    ProviderContainer ref;
    std::unique_ptr<AppDatabase> db =
        AppDatabase::openFile(temp.filePath(QStringLiteral("kestro.db")));
    ref.provide(databaseProvider, test::unowned(*db));
    TagManager& tags = ref.read(tagManagerProvider);
    waitForState(tags, [&] { return !tags.state().isLoading; });
    QStringList tagIds;
    for (int t = 0; t < kTags; ++t)
        tagIds
            << await(tags.createTag(QStringLiteral("Tag %1").arg(t), QStringLiteral("#3B82F6"))).id;
    // Reference i carries tags 5·i … 5·i + 4 (mod 50): each tag is on 1,000 references.
    const qint64 now = Clock::instance().now().microsSinceEpoch / 1'000'000;
    auto fill = [tagIds, now](DbConnection& c) {
        c.transaction([&](DbConnection& c) {
            for (int i = 0; i < kTaggedRefs; ++i) {
                const QString refId = QStringLiteral("l1:/Films/t%1.mkv").arg(i);
                for (int k = 0; k < kTagsPerRef; ++k)
                    c.execute(QStringLiteral("INSERT INTO media_tags (media_ref_id, tag_id, "
                                             "added_at) VALUES (?, ?, ?)"),
                              {refId, tagIds[(i * kTagsPerRef + k) % kTags], now - i});
            }
        });
    };
    await(db->run(std::move(fill)));

    std::shared_ptr<TagFilterNotifier> filter = watchTagFilter(ref);
    auto settled = [&filter] {
        return !filter->state().isLoading && filter->state().filteredMediaIds.has_value();
    };
    waitForState(*filter, settled);
    std::vector<double> choose;
    std::vector<double> release;
    bool counted = true;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        filter->toggleTagSelection(tagIds[3]);
        waitForState(*filter, settled);
        choose.push_back(clock.nsecsElapsed() / 1e6);
        counted = counted &&
                  filter->state().filteredMediaIds->size() == kTaggedRefs / kTags * kTagsPerRef;
        clock.restart();
        filter->toggleTagSelection(tagIds[3]);
        waitForState(*filter, settled);
        release.push_back(clock.nsecsElapsed() / 1e6);
        counted = counted && filter->state().filteredMediaIds->size() == kTaggedRefs;
    }
    // The kept all-tagged list goes with any write to "media_tags": the release after one
    // queries the table again.
    std::vector<double> releaseAfterWrite;
    for (int i = 0; i < 10; ++i) {
        filter->toggleTagSelection(tagIds[3]);
        waitForState(*filter, settled);
        await(tags.setMediaTags(QStringLiteral("l1:/Films/t%1.mkv").arg(i), tagIds.mid(0, 1)));
        QElapsedTimer clock;
        clock.start();
        filter->toggleTagSelection(tagIds[3]);
        waitForState(*filter, settled);
        releaseAfterWrite.push_back(clock.nsecsElapsed() / 1e6);
        counted = counted && filter->state().filteredMediaIds->size() == kTaggedRefs;
    }
    if (!counted)
        state.SkipWithError("a result had the wrong size");
    state.counters["choose_p50_ms"] = median(choose);
    state.counters["release_p50_ms"] = median(release);
    state.counters["release_after_write_p50_ms"] = median(releaseAfterWrite);
    state.counters["references"] = kTaggedRefs;
    state.counters["tags"] = kTags;
}
BENCHMARK(BM_TagFilterEachWay)->Iterations(50)->Unit(benchmark::kMillisecond);

const QByteArray kBenchHomePage = R"(
import QtQuick
import Kestro
HomePage {
    objectName: "benchHome"
}
)";

constexpr int kHomeSources = 300;

// The grid's rows and add card that show, and of those the rows the window shows whose card is
// still to be made.
struct HomeGridCount {
    int shown = 0;
    int cardsMissingOnScreen = 0;
    int cards = 0;
};

HomeGridCount countHomeGrid(QQuickWindow& window) {
    HomeGridCount count;
    QQuickItem* grid = test::findVisualItem(window.contentItem(), QStringLiteral("homeGrid"));
    if (!grid)
        return count;
    for (QQuickItem* child : grid->childItems()) {
        const QString name = child->objectName();
        if (!child->isVisible())
            continue;
        if (name == QStringLiteral("addSourceCard")) {
            ++count.shown;
            continue;
        }
        if (!name.startsWith(QStringLiteral("sortRow_")))
            continue;
        ++count.shown;
        const bool made = test::findVisualItem(
                              child, QStringLiteral("libraryCard_") + name.mid(8)) != nullptr;
        count.cards += made ? 1 : 0;
        if (!made && child->mapToScene(QPointF(0, 0)).y() < window.height())
            ++count.cardsMissingOnScreen;
    }
    return count;
}

void BM_HomeGridFirstFrame(benchmark::State& state) {
    LibraryWindow window;
    test::AppViewFixture& app = window.app;
    app.container().provide(continueWatchingProvider,
                            std::make_shared<ValueNotifier<std::vector<HistoryItem>>>());
    SourceManager& sources = app.container().read(sourceManagerProvider);
    for (int i = 0; i < kHomeSources; ++i) {
        const QString name = QStringLiteral("Folder %1").arg(i);
        await(sources.addSource(
            MediaSource::local(LocalConfig{app.temp().filePath(name), std::nullopt}, name)));
    }
    // Sources, history and the add card.
    const int expected = kHomeSources + 2;
    const QUrl page = app.writeQml(QStringLiteral("BenchHome.qml"), kBenchHomePage);
    std::vector<double> times;
    std::vector<double> allCards;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        app.router().pushPage(RouteComponent{page, {}, {}});
        const bool shown = spinUntil([&] {
            const HomeGridCount count = countHomeGrid(app.window());
            return count.shown == expected && count.cardsMissingOnScreen == 0;
        });
        bench::waitForFrame(app.window());
        times.push_back(clock.nsecsElapsed() / 1e6);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!shown) {
            state.SkipWithError("the grid never showed the first screen's cards");
            break;
        }
        state.PauseTiming();
        // Every source's card and the history card.
        if (!spinUntil([&] { return countHomeGrid(app.window()).cards == expected - 1; },
                       20'000)) {
            state.SkipWithError("the grid never made every card");
            break;
        }
        allCards.push_back(clock.nsecsElapsed() / 1e6);
        QPointer<QQuickItem> shownPage =
            test::findVisualItem(app.window().contentItem(), QStringLiteral("benchHome"));
        app.router().pop();
        // The popped page is deleted later; left to the next push, its 300 rows' teardown
        // would be timed as that push's first frame.
        if (!spinUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return shownPage.isNull();
            })) {
            state.SkipWithError("the popped page was never deleted");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["entries"] = expected - 1;
    state.counters["first_ms"] = times.empty() ? 0 : times.front();
    state.counters["p50_ms"] = median(times);
    state.counters["all_cards_p50_ms"] = median(allCards);
}
BENCHMARK(BM_HomeGridFirstFrame)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
