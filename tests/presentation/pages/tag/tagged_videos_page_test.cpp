/*
 * Tests the tagged videos page from a stored reference, a source id and a path joined by a colon,
 * to the opening of the player route. Tags live in a database file, while the source repository
 * and manager are fakes into which a test puts its adapters. Playing a reference looks up its
 * source's adapter, fills the play queue and pushes the player route, whose extra the tests read
 * back in place of any real playback. The filter is checked by the list it leaves, whether it was
 * set by chips, by model calls or by the tag in the route.
 */
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "data/models/m3u8_config.h"
#include "domain/capabilities/streamable.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/m3u8/caching_m3u8_adapter.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_providers.h"
#include "domain/tag/tag_providers.h"
#include "presentation/pages/tag/tagged_videos_page_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/library/library_fakes.h"
#include "router/route_pages.h"
#include "support/app_view_fixture.h"
#include "support/library_scene.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/unowned.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Only the first colon separates, so "s:/Movies/a:b.mkv" gives source "s" and path
// "/Movies/a:b.mkv". The title is what follows the last slash, the subtitle what stands before it.
TEST(TaggedMediaRefTest, SplitsAtTheFirstColonAndTitlesByTheLastSlash) {
    struct Case {
        const char* id;
        const char* sourceId;
        const char* path;
        const char* title;
        // Without a slash in the path there is no subtitle at all, which is not the same as an
        // empty one.
        std::optional<QString> subtitle;
    };
    // An id without a colon is taken whole as the source id and leaves path and title empty.
    const Case cases[] = {
        {"s:/Movies/a:b.mkv", "s", "/Movies/a:b.mkv", "a:b.mkv", QString("/Movies")},
        {"src:/a/b.mkv", "src", "/a/b.mkv", "b.mkv", QString("/a")},
        {"src:c.mkv", "src", "c.mkv", "c.mkv", std::nullopt},
        {"nocolon", "nocolon", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const TaggedMediaRef ref = TaggedMediaRef::parse(c.id);
        EXPECT_EQ(ref.sourceId, c.sourceId) << c.id;
        EXPECT_EQ(ref.path, c.path) << c.id;
        EXPECT_EQ(ref.title, c.title) << c.id;
        EXPECT_EQ(ref.subtitle, c.subtitle) << c.id;
    }
}

// A file source that plays "http://127.0.0.1:9" + path and notes every path it was asked for.
class EchoAdapter : public FakePlainAdapter, public ReportlessStreamable {
public:
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem item) override {
        // Noted before the handle is made, so an empty list proves that no playback reached this
        // source. An item without a path is noted by its id.
        asked << item.path.value_or(item.id);
        PlaybackHandle handle;
        // A path brings its own leading slash, so the two parts join without a separator.
        handle.url = "http://127.0.0.1:9" + item.path.value_or(item.id);
        co_return handle;
    }
    QStringList asked;
};

// An empty page is enough, because the tests read the item from the route and not from the page.
const QByteArray kStubPlayer = "import QtQuick\nItem { objectName: \"stubPlayer\"; property var item }\n";

// "/tags" in the app's root view over a real database for the tags, with a local IPTV
// playlist and a file source the test's adapter plays; the player route shows an empty page.
class TaggedVideosPageTest : public TempDirTest {
protected:
    TaggedVideosPageTest() {
        SourceRegistry::instance().bootstrap();
        ProviderContainer& c = app.container();
        c.provide(databaseProvider, unowned(*db));
        c.provide(routerProvider, unowned(app.router()));
        c.provide(sourceRepositoryProvider, std::static_pointer_cast<SourceRepository>(repository));
        c.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        attachBuiltPages(app.router());
        // Comes after attachBuiltPages(), so the stub is the last page attached to the player
        // route.
        app.router().attachPageUrl("player", app.writeQml("StubPlayer.qml", kStubPlayer));
        // Adapters are keyed by source id, the part of a reference before its first colon. "tv"
        // gets its adapter in the one test that plays it.
        manager->adapters["s"] = files;
        // The provider is read before the sources are emitted, so that it exists when the list
        // arrives.
        c.read(sourcesProvider);
        repository->emitSources({sourceAt("s", 0, SourceType::local), sourceAt("tv", 1, SourceType::m3u8)});
    }

    TagManager& tags() {
        TagManager& manager = app.container().read(tagManagerProvider);
        EXPECT_TRUE(processEventsUntil([&] { return !manager.state().isLoading; }));
        return manager;
    }
    // Creates a tag and gives it to the references one second apart, so the last one passed in is
    // the first one the page lists. The id is returned for selecting the tag later.
    QString tagged(const QString& name, const QStringList& refs) {
        const QString id = runTask(tags().createTag(name, "#3B82F6")).id;
        for (const QString& ref : refs) {
            clock.advance(1s);
            runTask(tags().setMediaTags(ref, {id}));
        }
        return id;
    }
    TaggedVideosPageModel* open(const QString& location = "/tags") {
        app.router().push(location);
        // The page has to exist and its first query has to be over; if either takes too long the
        // caller gets null.
        if (!processEventsUntil([&] { return page() && !page()->isLoading(); }))
            return nullptr;
        return page();
    }
    // Looked up on each call, because the page is built some time after the push and its pointer
    // cannot be fetched in advance.
    TaggedVideosPageModel* page() {
        QQuickItem* item = findVisualItem(app.window().contentItem(), "taggedVideosPage");
        return item ? item->property("model").value<TaggedVideosPageModel*>() : nullptr;
    }
    QString text(const char* name) { return app.item(name)->property("text").toString(); }
    // The item the player route was opened with, once it is open.
    std::optional<PlayerMediaItem> played() {
        // The route appears only after the source has answered, so its name is polled. A player
        // that never opens gives no value.
        if (!processEventsUntil([&] {
                return app.router().currentRoute() && app.router().currentRoute()->name() == "player";
            }))
            return std::nullopt;
        const QVariant extra = app.router().currentRoute()->extra();
        // constData() is untyped, so the variant's type is compared before the cast. The item is
        // then copied out, as the variant is local.
        EXPECT_EQ(extra.metaType(), QMetaType::fromType<PlayerMediaItem>());
        return *static_cast<const PlayerMediaItem*>(extra.constData());
    }
    QString snackText() { return app.router().snackBars().current().text; }
    // A second apart, past the guards that follow a focus move.
    void key(Qt::Key k) {
        clock.advanceMonotonic(1s);
        QTest::keyPress(&app.window(), k);
        QTest::keyRelease(&app.window(), k);
        // Gives the page 20 ms of event loop to react to the key.
        processEventsUntil([] { return false; }, 20ms);
    }

    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    std::shared_ptr<FakeSourceRepository> repository = std::make_shared<FakeSourceRepository>();
    std::shared_ptr<FakeSourceManager> manager = std::make_shared<FakeSourceManager>();
    std::shared_ptr<EchoAdapter> files = std::make_shared<EchoAdapter>();
    // Declared last, so the view goes first, while the database, the fakes and the adapters it was
    // given are still there.
    AppViewFixture app;
};

TEST_F(TaggedVideosPageTest, SelectOnTheThirdOfFiveQueuesAllFiveAndPlaysThePathTheSourceGives) {
    // Tagged in reverse, so the newest-first list reads e0 … e4.
    tagged("Films", {"s:/e4.mkv", "s:/e3.mkv", "s:/Movies/a:b.mkv", "s:/e1.mkv", "s:/e0.mkv"});
    TaggedVideosPageModel* model = open();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->mediaIds(),
              (QStringList{"s:/e0.mkv", "s:/e1.mkv", "s:/Movies/a:b.mkv", "s:/e3.mkv", "s:/e4.mkv"}));
    EXPECT_EQ(text("taggedResults"), "Showing 5 videos");
    // The page drives its background's motion.
    QQuickItem* pageItem = app.item("taggedVideosPage");
    EXPECT_EQ(ambientVariantBehind(pageItem), "tagged");
    EXPECT_FALSE(app.item("pageAmbientBackground")->property("ownsAnimation").toBool());
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "videoItemCardFocus"; }))
        << app.focused();
    // The rows below the first stand only once the list has laid out and drawn them.
    ASSERT_TRUE(app.view().waitForFrame());

    // Each Down waits for the focus to move on: on a loaded machine a key can otherwise come
    // before the list has moved for the one before it.
    for (int step = 0; step < 2; ++step) {
        // The rows' focus items share one object name, so progress is seen by comparing the item
        // itself and not its name.
        QQuickItem* before = app.window().activeFocusItem();
        key(Qt::Key_Down);
        ASSERT_TRUE(processEventsUntil([&] { return app.window().activeFocusItem() != before; }))
            << "Down " << step << " left the focus on " << app.focused();
    }
    // Two steps down from the first row put the focus on the third, which is index 2.
    key(Qt::Key_Return);
    const std::optional<PlayerMediaItem> item = played();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->url(), "http://127.0.0.1:9/Movies/a:b.mkv") << "the second colon stays";
    EXPECT_EQ(item->title(), "a:b.mkv");
    EXPECT_EQ(item->path(), "/Movies/a:b.mkv");
    EXPECT_EQ(item->sourceId(), "s");
    // Playing one entry queues the whole list and marks the chosen one as current, so the player
    // can move on in both directions.
    const PlayQueueState queue = app.container().read(playQueueProvider).state();
    ASSERT_EQ(queue.length(), 5);
    EXPECT_EQ(queue.currentIndex, 2);
    EXPECT_EQ(queue.items[0].url(), "/e0.mkv") << "queued entries keep their paths";
    EXPECT_EQ(queue.items[2].title(), "a:b.mkv");
}

TEST_F(TaggedVideosPageTest, IptvReferencesPlayTheirChannelOrTheStreamTheyStore) {
    // One group with a single channel, so that browsing the root gives one folder and browsing
    // that folder gives one entry.
    const QString playlist = temp.writeFile(
        "tv.m3u", "#EXTM3U\n#EXTINF:-1 group-title=\"g\",ch1\nhttp://127.0.0.1:9/live/ch1.ts\n");
    M3u8Config config;
    config.playlistUrl = playlist;
    config.isLocal = true;
    MediaSource tv = MediaSource::m3u8(config, "TV");
    // The source id has to equal both the key in the fake manager and the prefix of the references
    // below.
    tv.id = "tv";
    auto adapter = std::make_shared<CachingM3u8Adapter>(tv);
    manager->adapters["tv"] = adapter;
    const FolderPage groups = runTask(adapter->browseFolder("/"));
    ASSERT_EQ(groups.items.size(), 1u);
    // The channel's path is learned by browsing, not written out, so the reference is what the
    // adapter itself would hand out. The id serves where an item has no path.
    const FolderPage channels = runTask(adapter->browseFolder(groups.items[0].path.value_or(groups.items[0].id)));
    ASSERT_EQ(channels.items.size(), 1u);
    const QString channelPath = channels.items[0].path.value_or(channels.items[0].id);
    ASSERT_TRUE(channelPath.startsWith("/g/")) << channelPath.toStdString();

    // Two kinds of reference for one source: a stored stream address and a channel path. The
    // address has colons of its own, which survive because the split takes the first one only.
    tagged("Live", {"tv:http://127.0.0.1:9/stored.m3u8", "tv:" + channelPath});
    TaggedVideosPageModel* model = open();
    ASSERT_NE(model, nullptr);
    // Called on the model directly, as the subject here is what gets played and not how a row is
    // chosen.
    runTask(model->playVideo("tv:" + channelPath, model->mediaIds()));
    std::optional<PlayerMediaItem> item = played();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->url(), "http://127.0.0.1:9/live/ch1.ts") << "a channel path plays its stream";
    // Takes the first player off the router, since played() would otherwise find it still current
    // and return the old item.
    app.router().pop();

    runTask(model->playVideo("tv:http://127.0.0.1:9/stored.m3u8", model->mediaIds()));
    item = played();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->url(), "http://127.0.0.1:9/stored.m3u8");
}

TEST_F(TaggedVideosPageTest, ADeletedSourceSaysSoAndAColonlessIdDoesNothing) {
    // No source with the id "gone" was emitted and no adapter is registered for it, which is the
    // state a deleted source leaves.
    tagged("Gone", {"gone:/x.mkv", "nocolon"});
    TaggedVideosPageModel* model = open();
    ASSERT_NE(model, nullptr);
    runTask(model->playVideo("nocolon", model->mediaIds()));
    // The colonless id stops before anything is queued, although the list passed along has two
    // entries.
    EXPECT_EQ(app.container().read(playQueueProvider).state().length(), 0);

    runTask(model->playVideo("gone:/x.mkv", model->mediaIds()));
    EXPECT_EQ(snackText(), "Failed to play: Exception: Source not found");
    // The failure comes from looking up the source, so the file source is never asked for a
    // handle.
    EXPECT_TRUE(files->asked.isEmpty());
}

TEST_F(TaggedVideosPageTest, FilterChipsNarrowTheListAndClearFilterBringsItBack) {
    const QString action = tagged("Action", {"s:/a.mkv", "s:/ab.mkv"});
    const QString drama = tagged("Drama", {"s:/d.mkv"});
    clock.advance(1s);
    // ab.mkv now has both tags, a.mkv only Action and d.mkv only Drama, so the two match modes
    // give different lists.
    runTask(tags().setMediaTags("s:/ab.mkv", {action, drama}));
    TaggedVideosPageModel* model = open();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(text("tagFilterPlaceholder"), "Search tags...");

    model->toggleExpanded();
    // The chips come with the tag list, which may still be loading.
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* chip = findVisualItem(app.window().contentItem(), "filterTag_Action");
        return chip && chip->isVisible();
    }));
    QMetaObject::invokeMethod(app.item("filterTag_Action"), "select");
    // The size falls from three to two; the loading flag is checked too, so that the list belongs
    // to a finished query.
    ASSERT_TRUE(processEventsUntil([&] { return model->mediaIds().size() == 2 && !model->isLoading(); }));
    EXPECT_FALSE(app.item("matchModeChip")->isVisible()) << "one tag: no ALL/ANY pill";
    QMetaObject::invokeMethod(app.item("filterTag_Drama"), "select");
    // Two tags in the opening match-all mode leave the one reference that has both.
    ASSERT_TRUE(processEventsUntil([&] { return model->mediaIds() == QStringList{"s:/ab.mkv"}; }));
    EXPECT_TRUE(app.item("matchModeChip")->isVisible());
    EXPECT_EQ(text("taggedResults"), "Showing 1 video");

    QMetaObject::invokeMethod(app.item("matchAnyButton"), "select");
    // Either tag is enough now, so all three references return.
    ASSERT_TRUE(processEventsUntil([&] { return model->mediaIds().size() == 3; }));

    // Takes Drama out and puts in an id that no tag has. Matching any, Action alone still finds
    // its two references.
    model->toggleTag(drama);
    model->toggleTag(QStringLiteral("missing"));
    ASSERT_TRUE(processEventsUntil([&] {
        // The selection changes before the query answers, so ids, loading flag and list are
        // checked together.
        return model->selectedTagIds().size() == 2 && !model->isLoading() && model->mediaIds().size() == 2;
    }));
    EXPECT_EQ(model->selectedTags().size(), 1) << "an id whose tag is gone takes no chip";
    model->setMatchAll(true);
    // Matching all now asks for the missing tag as well, which no reference has, so the list
    // empties.
    ASSERT_TRUE(processEventsUntil([&] { return !model->isLoading() && model->mediaIds().isEmpty(); }));
    EXPECT_EQ(text("taggedResults"), "Showing 0 videos");
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "taggedClearFilter"; })) << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return model->mediaIds().size() == 3 && !model->isLoading(); }));
    EXPECT_TRUE(model->selectedTagIds().isEmpty());
}

TEST_F(TaggedVideosPageTest, TheRoutesTagIsSelectedAfterTheFirstFrame) {
    // Gives the unfiltered list a second reference; without it the final check would pass with no
    // filter applied.
    tagged("Other", {"s:/other.mkv"});
    const QString wanted = tagged("Wanted", {"s:/wanted.mkv"});
    TaggedVideosPageModel* model = nullptr;
    // Pushed here and not through open(), which may return once the first, unfiltered list has
    // loaded. The wait below also asks for the route's tag to be selected.
    app.router().push("/tags?tagId=" + wanted);
    ASSERT_TRUE(processEventsUntil([&] {
        model = page();
        return model && model->selectedTagIds() == QStringList{wanted} && !model->isLoading();
    }));
    EXPECT_EQ(model->mediaIds(), QStringList{"s:/wanted.mkv"});
}

} // namespace
} // namespace kestro::test
