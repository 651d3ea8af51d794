/*
 * Checks the library providers against a real database file in a temporary directory, with doubles
 * where the test must control the timing. The tests cover the home grid, liked count, source list,
 * tags, thumbnails, IPTV playlist status, and what a container does with entries nobody provided.
 * The usual path is to provide dependencies, read or watch an entry, change the data behind it,
 * and wait with processEventsUntil or runTask until the entry's state follows. Reading comes
 * before emitting, because the source double drops lists that have no subscriber.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/daos/tag_dao.h"
#include "data/database/database_providers.h"
#include "domain/epg/epg_service.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/library/library_fakes.h"
#include "presentation/providers/library_providers.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// One line per home-grid item: kind, id or count, and sort order.
QStringList describe(const std::vector<MediaLibraryItem>& items) {
    QStringList lines;
    for (const MediaLibraryItem& item : items) {
        // Taken for every kind of card, since the quick access cards carry a sort order too and
        // the tests check its exact value.
        const qint64 order = mediaLibraryItemSortOrder(item);
        if (const auto* source = std::get_if<media_library::SourceCard>(&item)) {
            lines << QString("source %1 @%2").arg(source->source.id).arg(order);
        } else if (const auto* playlist = std::get_if<media_library::PlaylistCard>(&item)) {
            lines << QString("playlist %1 @%2").arg(playlist->playlist.name).arg(order);
        } else {
            // std::get throws on any other alternative, so a new card kind would fail here instead
            // of being printed as a quick access card.
            const auto& quick = std::get<media_library::QuickAccessCard>(item);
            lines << QString("%1 %2 @%3").arg(mediaLibraryItemId(item)).arg(quick.count).arg(order);
        }
    }
    return lines;
}

// A registry over a real database file, with the source repository and the downloads flag
// provided by the test.
class LibraryProvidersTest : public TempDirTest {
public:
    // Without the downloads subsystem its flag stays unprovided.
    explicit LibraryProvidersTest(bool withDownloads = true) {
        // The fixture keeps ownership of the database through db. The container is the last member
        // declared, hence the first destroyed, so its entries go away while the database is still
        // open.
        container.provide(databaseProvider, unowned(*db));
        container.provide(sourceRepositoryProvider,
                          std::static_pointer_cast<SourceRepository>(repository));
        if (withDownloads)
            container.provide(hasAnyDownloadsProvider, downloads);
    }

    PlaylistManager& playlists() {
        PlaylistManager& m = container.read(playlistManagerProvider);
        // The manager loads asynchronously. Waiting here keeps a test from changing playlists
        // before the first load has finished.
        EXPECT_TRUE(processEventsUntil([&m] { return !m.state().isLoading; }));
        return m;
    }
    TagManager& tags() {
        TagManager& m = container.read(tagManagerProvider);
        EXPECT_TRUE(processEventsUntil([&m] { return !m.state().isLoading; }));
        return m;
    }
    void like(int count) {
        for (int i = 0; i < count; ++i) {
            // The path and source id make up the media id: "/liked/0" in source "s1" is later
            // removed as "s1:/liked/0". Distinct paths keep the items from being duplicates of one
            // another.
            runTask(playlists().addToPlaylist(QString("/liked/%1").arg(i), "liked", "s1",
                                              std::nullopt, "liked", std::nullopt));
        }
    }
    void tagMedia(int count) {
        // The tag is created even when count is 0. The "empty" case relies on this to show that a
        // tag without media brings no Tags card.
        const QString tag = runTask(tags().createTag("tag", "#123456")).id;
        for (int i = 0; i < count; ++i) {
            runTask(tags().setMediaTags(QString("s1:/tagged/%1").arg(i), {tag}));
        }
    }
    // Waits until the home grid shows these lines.
    bool gridShows(const QStringList& expected) {
        MediaLibraryItems& items = container.read(mediaLibraryItemsProvider);
        const bool shown = processEventsUntil([&] {
            // hasValue is asked first, so the lines are compared only once the grid has a value to
            // describe.
            return items.state().hasValue() && describe(*items.state().valueOrNull()) == expected;
        });
        // On a timeout this prints the grid as it really is, which a bare false would hide. A grid
        // that never had a value prints nothing here.
        if (!shown && items.state().valueOrNull()) {
            ADD_FAILURE() << describe(*items.state().valueOrNull()).join(" | ").toStdString();
        }
        return shown;
    }

    // Member order matters: the database opens inside the temporary directory, which the base
    // class sets up before these members, and the container comes last so that it is torn down
    // first.
    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    std::shared_ptr<FakeSourceRepository> repository = std::make_shared<FakeSourceRepository>();
    std::shared_ptr<ValueNotifier<bool>> downloads = std::make_shared<ValueNotifier<bool>>(false);
    ProviderContainer container;
};

// ---- Home grid

TEST(HomeGridCompositionTest, SourcesAndPlaylistsBySortOrderThenTheQuickAccessCards) {
    struct Case {
        const char* name;
        std::vector<MediaSourceWithOrder> sources;
        bool userPlaylist;
        int taggedMedia;
        int likedItems;
        bool hasDownloads;
        QStringList grid;
    };
    // Quick access cards take fixed offsets from the highest sort order among sources and
    // playlists: tags +1, favorites +2, history +3, downloads +4. In the first case the highest is
    // 2, giving 3, 4 and 5. A card that is absent leaves its slot free: in the last case the
    // highest is 4, there are no tags, and favorites still sit at 6. With no sources or playlists
    // the base is 0, so history is at 3.
    const std::vector<Case> cases = {
        {"the example",
         {sourceAt("a", 0), sourceAt("b", 2)},
         true,
         3,
         5,
         false,
         {"source a @0", "playlist Mix @1", "source b @2", "tags 3 @3", "favorites 5 @4",
          "history 0 @5"}},
        {"empty", {}, false, 0, 0, false, {"history 0 @3"}},
        {"downloads",
         {sourceAt("a", 4)},
         false,
         0,
         1,
         true,
         {"source a @4", "favorites 1 @6", "history 0 @7", "downloads 0 @8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deriving from the fixture gives each case its own database and container, so likes and
        // tags from one case cannot leak into the next. TestBody is pure virtual in gtest and must
        // be defined before the fixture can be created by hand.
        struct Registry : LibraryProvidersTest {
            void TestBody() override {}
        } registry;
        if (c.userPlaylist) {
            // The expected line "playlist Mix @1" rests on this order, so a change in how orders
            // are handed out is reported here first.
            EXPECT_EQ(runTask(registry.playlists().createPlaylist("Mix")).sortOrder, 1);
        }
        registry.like(c.likedItems);
        registry.tagMedia(c.taggedMedia);
        registry.downloads->set(c.hasDownloads);

        MediaLibraryItems& items = registry.container.read(mediaLibraryItemsProvider);
        // Playlists and tags are already loaded by now, so the grid must be waiting for the
        // sources alone.
        EXPECT_TRUE(processEventsUntil([&] { return items.state().isLoading(); }));
        registry.repository->emitSources(c.sources);
        EXPECT_TRUE(registry.gridShows(c.grid));
    }
}

TEST(HomeGridCompositionTest, WithoutTheDownloadsSubsystemNoDownloadExists) {
    struct Registry : LibraryProvidersTest {
        Registry() : LibraryProvidersTest(false) {}
        void TestBody() override {}
    } registry;
    // This read starts the subscription. No events are processed before the emit below, so the
    // provider has to subscribe during the read itself.
    registry.container.read(mediaLibraryItemsProvider);
    registry.repository->emitSources({sourceAt("a", 0)});
    EXPECT_TRUE(registry.gridShows({"source a @0", "history 0 @3"}));
}

TEST_F(LibraryProvidersTest, GridFollowsSourcesPlaylistsTagsAndDownloads) {
    container.read(mediaLibraryItemsProvider);
    repository->emitSources({sourceAt("a", 0)});
    ASSERT_TRUE(gridShows({"source a @0", "history 0 @3"}));

    // The first tagging brings the Tags card at once, a later one its new count.
    tagMedia(1);
    // The Tags card fills the free slot at 1 and history stays at 3, because a new quick access
    // card does not move the others.
    ASSERT_TRUE(gridShows({"source a @0", "tags 1 @1", "history 0 @3"}));
    const QString second = runTask(tags().createTag("second", "#000000")).id;
    // A second tag on a second media item. The count of 2 is that of tagged media: in the table
    // above, one tag on three items gives 3.
    runTask(tags().setMediaTags("s1:/tagged/extra", {second}));
    ASSERT_TRUE(gridShows({"source a @0", "tags 2 @1", "history 0 @3"}));

    downloads->set(true);
    EXPECT_TRUE(gridShows({"source a @0", "tags 2 @1", "history 0 @3", "downloads 0 @4"}));

    const PlaylistModel mix = runTask(playlists().createPlaylist("Mix"));
    // The new playlist becomes the highest entry, so the quick access cards shift with its sort
    // order. The offsets are again +1 for tags, +3 for history and +4 for downloads.
    EXPECT_TRUE(gridShows({"source a @0", QString("playlist Mix @%1").arg(mix.sortOrder),
                           QString("tags 2 @%1").arg(mix.sortOrder + 1),
                           QString("history 0 @%1").arg(mix.sortOrder + 3),
                           QString("downloads 0 @%1").arg(mix.sortOrder + 4)}));

    // Each emit replaces the whole source list, so "a" has to be repeated. Source "z" at 9 is now
    // the highest, which moves tags to 10, history to 12 and downloads to 13.
    repository->emitSources({sourceAt("a", 0), sourceAt("z", 9)});
    EXPECT_TRUE(gridShows({"source a @0", "playlist Mix @1", "source z @9", "tags 2 @10",
                           "history 0 @12", "downloads 0 @13"}));
}

TEST_F(LibraryProvidersTest, GridLoadsWithTheSourcesAndSurfacesTheirError) {
    MediaLibraryItems& items = container.read(mediaLibraryItemsProvider);
    // Called for its wait: once the playlists have loaded, the grid is still loading, which shows
    // that it needs the sources as well.
    playlists();
    EXPECT_TRUE(items.state().isLoading());

    repository->fail("vault closed");
    EXPECT_TRUE(processEventsUntil([&] { return items.state().hasError(); }));
    EXPECT_EQ(items.state().errorText(), "vault closed");

    // The subscription survives the error, so a later list clears it. An empty list is a valid
    // result and gives the grid with history alone.
    repository->emitSources({});
    EXPECT_TRUE(gridShows({"history 0 @3"}));
}

TEST_F(LibraryProvidersTest, LikedCountFollowsTheLikedList) {
    ValueNotifier<qint64>& liked = container.read(likedCountProvider);
    EXPECT_EQ(liked.state(), 0) << "before the first load completes";
    like(2);
    // No wait is needed here: the count is already current when the task that changed the liked
    // list has finished.
    EXPECT_EQ(liked.state(), 2);
    runTask(playlists().removeFromPlaylist("s1:/liked/0", "liked"));
    EXPECT_EQ(liked.state(), 1);
}

TEST_F(LibraryProvidersTest, SourcesResubscribeKeepsTheLastListWhileLoading) {
    SourcesStream& sources = container.read(sourcesProvider);
    EXPECT_TRUE(sources.state().isLoading());
    repository->emitSources({sourceAt("a", 0)});
    ASSERT_TRUE(sources.state().hasValue());

    sources.resubscribe();
    EXPECT_EQ(repository->subscriptions, 2);
    // Loading and holding a value are not exclusive: after a resubscribe the state is loading, yet
    // valueOrNull still gives the old list of one source, so a view can go on showing it.
    EXPECT_TRUE(sources.state().isLoading());
    ASSERT_TRUE(sources.state().valueOrNull());
    EXPECT_EQ(sources.state().valueOrNull()->size(), 1u);

    repository->emitSources({sourceAt("a", 0), sourceAt("b", 1)});
    EXPECT_TRUE(sources.state().hasValue());
    EXPECT_EQ(sources.state().valueOrNull()->size(), 2u);
}

// ---- Tags

TEST_F(LibraryProvidersTest, TagEntriesFollowTheManagerAndTheDatabase) {
    TagManager& manager = tags();
    const QString a = runTask(manager.createTag("A", "#111111")).id;
    const QString b = runTask(manager.createTag("B", "#222222")).id;
    runTask(manager.setMediaTags("s1:/x", {a, b}));

    ValueNotifier<std::optional<TagModel>>& tagA = container.read(tagProvider, a);
    ASSERT_TRUE(tagA.state());
    EXPECT_EQ(tagA.state()->name, "A");
    EXPECT_FALSE(container.read(tagProvider, QString("unknown")).state());

    MediaTagsStream& mediaTags = container.read(watchMediaTagsProvider, QString("s1:/x"));
    // Gives an empty list while the stream has no value yet, so the waits below can poll it from
    // the start.
    auto names = [&mediaTags] {
        QStringList out;
        if (const auto* tags = mediaTags.state().valueOrNull()) {
            for (const TagModel& tag : *tags)
                out << tag.name;
        }
        return out;
    };
    EXPECT_TRUE(processEventsUntil([&] { return names() == QStringList{"A", "B"}; }));

    TagHeatmap& heatmap = container.read(tagHeatmapProvider);
    EXPECT_TRUE(processEventsUntil([&] { return heatmap.state().hasValue(); }));
    // A copy, not a reference, so the comparison at the end is against the heatmap as it was
    // before the tag was deleted.
    const std::vector<TagHeatmapItem> before = *heatmap.state().valueOrNull();
    ASSERT_EQ(before.size(), 2u);

    runTask(manager.deleteTag(a));
    EXPECT_FALSE(tagA.state()) << "a deleted tag answers none after the reload";
    // Deleting a tag also takes it off the media that carried it. Waiting for this update first
    // means the database change has been delivered before the heatmap is compared.
    EXPECT_TRUE(processEventsUntil([&] { return names() == QStringList{"B"}; }));
    // The heatmap was computed once and is kept.
    EXPECT_EQ(*heatmap.state().valueOrNull(), before);
}

// ---- Thumbnails

class ThumbnailProvidersTest : public TempDirTest {
protected:
    // These come before the other members so that the path helper's init, run in the constructor,
    // starts from empty shared state and not from what an earlier test resolved.
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    std::unique_ptr<ProviderContainer> registry_ = std::make_unique<ProviderContainer>();

    ThumbnailProvidersTest() {
        runTask(ThumbnailPathHelper::init());
        registry_->provide(databaseProvider, unowned(*db));
        registry_->provide(smbThumbnailServiceProvider,
                           std::static_pointer_cast<SmbThumbnailService>(service));
    }
    // The registry is declared before the database and the service, so by default it would be
    // destroyed after them. Resetting it here ends its entries while both still exist.
    ~ThumbnailProvidersTest() override { registry_.reset(); }

    ProviderContainer& container() { return *registry_; }
    void storeRef(const QString& id, std::optional<QString> thumbnail) {
        // The path is everything after the first colon: "s1:/net" gives "/net", and a later colon
        // would stay part of the path.
        runTask(db->mediaRefDao().ensureMediaRef(id, "s1", id.section(':', 1), "title", thumbnail,
                                                 std::nullopt));
    }
    std::optional<QString> storedThumbnail(const QString& id) {
        // The row must exist, because the lookup result is dereferenced unchecked. An empty answer
        // therefore means a row without a thumbnail, not a missing row.
        return runTask(db->mediaRefDao().getMediaRefById(id))->thumbnail;
    }
    const AsyncValue<std::optional<QString>>& settled(ThumbnailUrlEntry& entry) {
        EXPECT_TRUE(processEventsUntil([&] { return !entry.state().isLoading(); }));
        return entry.state();
    }

    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    std::shared_ptr<FakeSmbThumbnailService> service = std::make_shared<FakeSmbThumbnailService>();
};

TEST_F(ThumbnailProvidersTest, AnswersTheStoredThumbnailWhileItsFileExists) {
    // The stored value "thumbnails/a.jpg" is relative to cache/Kestro in the temporary directory.
    // The provider checks the file there but answers the stored text unchanged.
    temp.writeFile("cache/Kestro/thumbnails/a.jpg", "jpg");
    const QString absolute = temp.writeFile("shots/b.jpg", "jpg");
    storeRef("s1:/net", QString("https://h/t.jpg"));
    storeRef("s1:/relative", QString("thumbnails/a.jpg"));
    storeRef("s1:/absolute", absolute);
    storeRef("s1:/none", std::nullopt);
    storeRef("s1:/gone", QString("thumbnails/gone.jpg"));

    struct Case {
        QString id;
        std::optional<QString> value;
    };
    // A web address is answered without any local file. No thumbnail, no row and a vanished file
    // all give an empty optional, which counts as a value and not as an error.
    const std::vector<Case> cases = {
        {"s1:/net", "https://h/t.jpg"},    {"s1:/relative", "thumbnails/a.jpg"},
        {"s1:/absolute", absolute},        {"s1:/none", std::nullopt},
        {"s1:/missing-row", std::nullopt}, {"s1:/gone", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const auto& value = settled(container().read(thumbnailUrlProvider, c.id));
        ASSERT_TRUE(value.hasValue()) << value.errorText().toStdString();
        EXPECT_EQ(*value.valueOrNull(), c.value);
    }
    // A file that is gone empties the row, so that a new thumbnail can be made.
    EXPECT_FALSE(storedThumbnail("s1:/gone"));
    // The row whose file exists keeps its thumbnail, so the clean-up touches just the entry whose
    // file is gone.
    EXPECT_EQ(storedThumbnail("s1:/relative"), QString("thumbnails/a.jpg"));

    // Read again, it still answers none.
    ThumbnailUrlEntry& gone = container().read(thumbnailUrlProvider, QString("s1:/gone"));
    gone.reload();
    EXPECT_FALSE(*settled(gone).valueOrNull());
    EXPECT_FALSE(storedThumbnail("s1:/gone"));
}

TEST_F(ThumbnailProvidersTest, AStoreErrorBecomesTheEntrysError) {
    temp.writeFile("file", "x");
    // "file" is a regular file, so no database can be created beneath it. Opening does not throw
    // here; the failure appears when the entry runs its query.
    auto broken = AppDatabase::openFile(temp.filePath("file/kestro.db"));
    // Declared after the broken database so that it is destroyed before it.
    ProviderContainer local;
    local.provide(databaseProvider, unowned(*broken));
    const auto& value = settled(local.read(thumbnailUrlProvider, QString("s1:/x")));
    EXPECT_TRUE(value.hasError());
}

TEST_F(ThumbnailProvidersTest, ACompletionReloadsTheThumbnailOfItsMedia) {
    storeRef("s1:/x", std::nullopt);
    ThumbnailUrlEntry& entry = container().read(thumbnailUrlProvider, QString("s1:/x"));
    // Settling on an empty answer first makes sure that the later value comes from a reload and
    // not from a slow first load.
    ASSERT_FALSE(*settled(entry).valueOrNull());

    ThumbnailCompletion& completion = container().read(thumbnailCompletionProvider);
    QSignalSpy completed(&completion, &ThumbnailCompletion::completed);
    temp.writeFile("cache/Kestro/thumbnails/new.jpg", "jpg");
    // The file and the row must be in place before the completion is signalled, since the reload
    // reads the row and checks that the file exists.
    storeRef("s1:/x", QString("thumbnails/new.jpg"));
    const int version = thumbnailVersion();

    service->complete("s1:/x");
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0).toString(), "s1:/x");
    EXPECT_TRUE(processEventsUntil([&] {
        return entry.state().hasValue() && *entry.state().valueOrNull() == "thumbnails/new.jpg";
    }));
    // One completion raises the version by exactly one. It is compared with the value read
    // earlier, because the counter may already have been raised by other tests.
    EXPECT_EQ(thumbnailVersion(), version + 1);
}

TEST_F(ThumbnailProvidersTest, GeneratingFollowsTheServiceState) {
    ValueNotifier<bool>& generating =
        container().read(isThumbnailGeneratingProvider, QString("s1:/x"));
    EXPECT_FALSE(generating.state());
    service->setGenerating("s1:/x", true);
    EXPECT_TRUE(generating.state());
    service->setGenerating("s1:/other", true);
    // "/other" is still generating at this point, so the false below shows that the entry answers
    // for its own id and not for the service as a whole.
    service->setGenerating("s1:/x", false);
    EXPECT_FALSE(generating.state());
}

// ---- IPTV playlist status

class PlaylistStatusTest : public ::testing::Test {
protected:
    PlaylistStatusTest() {
        container.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(sources));
        // Three source kinds: a playlist that has a status, a direct stream, and an adapter
        // without any playlist support. The test keeps hold of the first in order to drive its
        // status.
        sources->adapters["iptv"] = playlist;
        sources->adapters["direct"] = std::make_shared<FakeM3u8Adapter>(true);
        sources->adapters["dav"] = std::make_shared<FakePlainAdapter>();
    }

    std::shared_ptr<PlaylistStatusStream> watch(const QString& sourceId) {
        // The entry lives as long as someone holds the returned pointer. The timestamp is part of
        // the key, so the same source with another timestamp is a separate entry.
        return container.watch(playlistStatusProvider,
                               PlaylistStatusArgs{sourceId, Timestamp::fromMicros(5)});
    }
    static bool settles(PlaylistStatusStream& stream) {
        // Both conditions are needed: a stream that ends without a value stays in the loading
        // state, and waiting for loading to end would then run into the timeout.
        return processEventsUntil(
            [&stream] { return stream.isDone() || !stream.state().isLoading(); });
    }

    std::shared_ptr<FakeSourceManager> sources = std::make_shared<FakeSourceManager>();
    std::shared_ptr<FakeM3u8Adapter> playlist = std::make_shared<FakeM3u8Adapter>(false);
    ProviderContainer container;
};

TEST_F(PlaylistStatusTest, OtherKindsAndDirectStreamsEndWithoutAValue) {
    auto disposing = std::make_shared<FakeM3u8Adapter>(false);
    // This adapter passes as a playlist but becomes disposed during priming, so the stream has to
    // check again after the wait and end without listening.
    disposing->disposeWhilePriming = true;
    sources->adapters["disposing"] = disposing;
    for (const char* id : {"direct", "dav", "disposing"}) {
        SCOPED_TRACE(id);
        auto stream = watch(id);
        ASSERT_TRUE(settles(*stream));
        EXPECT_TRUE(stream->isDone());
        EXPECT_TRUE(stream->state().isLoading());
        EXPECT_FALSE(stream->state().valueOrNull());
    }
    // Proves that the stream got as far as priming, and did not end earlier as the other two kinds
    // do.
    EXPECT_EQ(disposing->primed, 1);
}

TEST_F(PlaylistStatusTest, AFailureEndsTheStreamWithTheError) {
    auto stream = watch("missing");
    ASSERT_TRUE(settles(*stream));
    EXPECT_TRUE(stream->isDone());
    // The text comes from the exception thrown in FakeSourceManager::getAdapter, so it arrives
    // unchanged as the stream's error.
    EXPECT_EQ(stream->state().errorText(), "Source not found: missing");
}

TEST_F(PlaylistStatusTest, FollowsTheSeededStatusWhileWatched) {
    auto stream = watch("iptv");
    ASSERT_TRUE(settles(*stream));
    EXPECT_EQ(playlist->primed, 1);
    ASSERT_TRUE(stream->state().hasValue());
    // 12 is the channel count that primeStatus seeds, so the value was read after priming and not
    // before.
    EXPECT_EQ(stream->state().valueOrNull()->channelCount, 12);

    PlaylistStatus refreshing = playlist->statusNotifier().state();
    refreshing.isRefreshing = true;
    playlist->statusNotifier().set(refreshing);
    // Checked without processing events: a change in the adapter's status reaches the stream
    // during the set call.
    EXPECT_EQ(*stream->state().valueOrNull(), refreshing);

    // One entry per argument value while watched; a changed source row is another entry.
    EXPECT_EQ(watch("iptv"), stream);
    auto newer = container.watch(playlistStatusProvider,
                                 PlaylistStatusArgs{"iptv", Timestamp::fromMicros(6)});
    EXPECT_NE(newer, stream);
    // Released first because this entry watches the same adapter, and its listener could hide the
    // removal checked below.
    newer.reset();

    // When the last watcher lets go, its listener is removed.
    EXPECT_TRUE(playlist->observedStatus().hasListeners());
    stream.reset();
    EXPECT_FALSE(playlist->observedStatus().hasListeners());
}

// ---- Slots and overrides

TEST(LibrarySlotsTest, UnprovidedEntriesFailLoudly) {
    ProviderContainer container;
    try {
        container.read(databaseProvider);
        FAIL() << "read without an override";
    } catch (const ProviderNotProvidedError& e) {
        // The exact text is checked because it tells whoever starts the application which entry
        // was left without a value.
        EXPECT_EQ(e.message(), "AppDatabase must be overridden in main");
    }
    // Entries that build on others fail with the same error type, so a missing dependency is not
    // turned into a default value or a loading state.
    EXPECT_THROW(container.read(playlistManagerProvider), ProviderNotProvidedError);
    EXPECT_THROW(container.read(mediaLibraryItemsProvider), ProviderNotProvidedError);
    EXPECT_THROW(container.read(sourcesProvider), ProviderNotProvidedError);
    EXPECT_THROW(container.read(thumbnailCompletionProvider), ProviderNotProvidedError);
    EXPECT_THROW(container.read(epgServiceProvider), ProviderNotProvidedError);
    EXPECT_THROW(container.read(danmakuProvider), ProviderNotProvidedError);
    EXPECT_THROW(container.read(danmakuServersProvider), ProviderNotProvidedError);
    EXPECT_THROW(container.read(hasAnyDownloadsProvider), ProviderNotProvidedError);
}

TEST(LibrarySlotsTest, TheProgrammeGuideIsDisposedWithTheRegistry) {
    struct Guide : EpgService {
        bool* disposed;
        explicit Guide(bool* d) : disposed(d) {}
        // The flag is set in dispose and not in a destructor, so the test passes only if the
        // registry calls dispose, not if it merely drops its pointer.
        void dispose() override { *disposed = true; }
        void registerChannels(const QString&, std::vector<GuideChannel>) override {}
        QCoro::Task<EpgNowNext> nowNext(QString, std::optional<QString>,
                                        std::optional<QString>) override {
            co_return EpgNowNext::empty();
        }
    };
    // Declared outside the inner block because the guide writes to it while the container is being
    // destroyed at the end of that block.
    bool disposed = false;
    {
        ProviderContainer container;
        container.provide(epgServiceProvider, std::shared_ptr<EpgService>(new Guide(&disposed)));
        container.read(epgServiceProvider);
    }
    EXPECT_TRUE(disposed);
}

} // namespace
} // namespace kestro::test
