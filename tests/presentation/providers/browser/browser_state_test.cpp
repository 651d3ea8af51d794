/*
 * Runs the folder browsing providers against scripted adapters, with real preferences and, for
 * history, a real database, both kept in a temporary folder. A test puts an adapter into the
 * manager under a source id, watches a key such as "src1:/Movies", and the watched member then
 * asks that adapter for a page. The adapter notes the arguments and answers from its script, at
 * once or after the test releases it, so the test decides the order in which listings finish.
 * Results arrive through the event loop, which is why the tests turn it until a state settles.
 * Other tests cover key parsing, entry conversion and sort mode, which need no adapter.
 */
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/database_providers.h"
#include "domain/media/media_item.h"
#include "domain/sources/file_system_adapter_base.h"
#include "domain/sources/m3u8/m3u8_adapter.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_m3u8_adapter.h"
#include "support/stream_only_adapter.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/async/shared_future.h"

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Fakes live in a named namespace: the refusal text names the adapter's class.
namespace kestro::test {

struct BrowseCall {
    QString path;
    SortOrder sortOrder;
    bool showHidden;
    bool operator==(const BrowseCall&) const = default;
};

// Answers each listing with the items the test set for that path; with `holdListings` each
// listing waits until the test releases it.
class FolderListing {
public:
    // Filled before the wait and before the scripted failure, so a listing that is held or fails
    // counts here as well.
    std::vector<BrowseCall> calls;
    std::map<QString, std::vector<MediaItem>> items;
    std::optional<QString> failure;
    bool holdListings = false;
    // One promise for each listing that was held, in call order, so `held[0]` belongs to the
    // oldest. Completed promises stay in the vector, which means its size counts the listings held
    // so far, not those still waiting.
    std::vector<SharedFuture<void>::Promise> held;

    // The path is taken by value because the coroutine may be suspended long after the caller's
    // string is gone.
    QCoro::Task<FolderPage> list(QString path, SortOrder sortOrder, bool showHidden) {
        calls.push_back({path, sortOrder, showHidden});
        // Taken before the wait, since other listings can add to `calls` while this one is
        // suspended. Of two held listings of "/a", the first still answers "/a#1" even if it is
        // released after the second.
        const std::size_t call = calls.size();
        if (holdListings) {
            // The wait is fetched from the vector before suspending, because a later held listing
            // may grow the vector and move its elements.
            held.emplace_back();
            QCoro::Task<> gate = held.back().future().wait();
            co_await std::move(gate);
        }
        // Checked after the gate, so the value that counts is the one set when the listing is
        // released. The throw happens inside the coroutine and reaches whoever awaits the task.
        if (failure)
            throw KestroError(*failure);
        FolderPage page;
        // The page's path tells the listings apart.
        page.path = path + QStringLiteral("#") + QString::number(call);
        // A path the test has not scripted gets an empty vector from the map, so its listing
        // succeeds with no items and a total of zero. The items are copied, which lets the same
        // path be listed again.
        page.items = items[path];
        page.total = static_cast<int>(page.items.size());
        co_return page;
    }
};

// Inherits the script, so a test sets `items`, `failure` or `holdListings` on the adapter itself.
class FileTreeAdapter : public FileSystemAdapterBase, public FolderListing {
public:
    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<QString> getPlaybackUrl(QString path) override { co_return path; }
    QCoro::Task<> dispose() override { co_return; }
    QCoro::Task<FolderPage> browseFolder(QString path, SortOrder sortOrder,
                                         bool showHidden) override {
        return list(std::move(path), sortOrder, showHidden);
    }

protected:
    // Listing is scripted through browseFolder above, so the base's listing hook is not reached.
    QString sourceId() const override { return QStringLiteral("tree"); }
    QCoro::Task<std::vector<SourceItem>> listFolder(QString) override { co_return {}; }
};

// Keeps the script in a member instead of a base class, so tests reach it through `listing`.
class ChannelListAdapter : public ScriptedM3u8Adapter {
public:
    FolderListing listing;
    QCoro::Task<FolderPage> browseFolder(QString path, SortOrder sortOrder,
                                         bool showHidden) override {
        return listing.list(std::move(path), sortOrder, showHidden);
    }
};

} // namespace kestro::test

using namespace kestro;
using namespace kestro::test;

namespace {

MediaItem fileItem(QString title, std::optional<QString> path, qint64 size = 10) {
    MediaItem item;
    // Set first, while both arguments still hold their text; the next lines move from them.
    // Without a path the title becomes the id, so "Clip.mp4" with no path gets the id "Clip.mp4".
    item.id = path.value_or(title);
    item.title = std::move(title);
    item.path = std::move(path);
    item.sizeBytes = size;
    item.modifiedAt = Timestamp::fromMicros(1'700'000'000'000'000);
    return item;
}

MediaItem folderItem(QString title, QString path) {
    // The folder keeps the default size of 10 from `fileItem`. The conversion test relies on that
    // to show that a folder's entry drops a size the item does have.
    MediaItem item = fileItem(std::move(title), std::move(path));
    item.isFolder = true;
    return item;
}

class BrowserStateTest : public TempDirTest {
protected:
    void SetUp() override { openStore(json::object()); }

    // Starts the test over with a new store and newly built providers; an empty seed writes no
    // file, so the store then opens on a path where nothing exists. Tests call it again in the
    // middle of a loop to separate their cases, and must read their notifiers from the container
    // anew afterwards.
    void openStore(const json& seed) {
        container.dispose();
        const QString path = temp.filePath(QStringLiteral("prefs.json"));
        // The path may hold a directory left by `blockWrites` or a plain file from an earlier
        // store. One of these two calls removes whichever it is and the other does nothing.
        QDir(path).removeRecursively();
        QFile::remove(path);
        if (!seed.empty())
            temp.writeFile(QStringLiteral("prefs.json"), QByteArray::fromStdString(seed.dump()));
        auto opened = runTask(PreferencesStore::open(path));
        store = opened.get();
        container.provide(sharedPreferencesProvider,
                          std::shared_ptr<PreferencesStore>(std::move(opened)));
        // The manager outlives the container's contents, so adapters registered before a reopening
        // are still found after it. It is shared with the container, so adapters can also be added
        // once the container is in use.
        container.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
    }

    // Puts a directory where the preferences file belongs, so that writing the file fails. Call it
    // after the notifier has been read: the store must already be open, and `openStore` would
    // clear the directory away again.
    void blockWrites() {
        const QString path = temp.filePath(QStringLiteral("prefs.json"));
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(path));
    }

    std::shared_ptr<FileTreeAdapter> addFileTree(const QString& sourceId) {
        auto adapter = std::make_shared<FileTreeAdapter>();
        manager->adapters[sourceId] = adapter;
        return adapter;
    }

    // Turns the loop until the member's latest outcome is no longer loading.
    static void settled(const SinglePathBrowse& browse) {
        // Returns at once if a result is already there, so it cannot tell a new listing from the
        // previous one. Tests that care compare the number at the end of the page's path.
        ASSERT_TRUE(processEventsUntil([&] { return !browse.state().isLoading(); }));
    }

    std::shared_ptr<AdapterMapSourceManager> manager = std::make_shared<AdapterMapSourceManager>();
    PreferencesStore* store = nullptr;
    // Declared last so that it is destroyed first, while the manager and the temporary folder that
    // its providers use still exist.
    ProviderContainer container;
};

// ---- settings

TEST_F(BrowserStateTest, StoredSettingsAreReadAtCreationAndBadSortPositionsReadAsNameAscending) {
    struct Case {
        json seed;
        // The four values are the sort order, show hidden, grid view and show all files, in that
        // order.
        BrowserSettings expected;
    };
    // The sort order is stored as a position, and 0 to 5 are in range: 5 gives `sizeDesc` and 2
    // gives `dateAsc`. One past the end (6), a negative number and a number written as a string
    // all fall back to `nameAsc` instead of failing. The last case shows that the three flags are
    // read from their own keys.
    const Case cases[] = {
        {json::object(), {SortOrder::nameAsc, false, false, false}},
        {{{"browser_sort_order", 5}}, {SortOrder::sizeDesc, false, false, false}},
        {{{"browser_sort_order", 2}}, {SortOrder::dateAsc, false, false, false}},
        {{{"browser_sort_order", 6}}, {SortOrder::nameAsc, false, false, false}},
        {{{"browser_sort_order", -1}}, {SortOrder::nameAsc, false, false, false}},
        {{{"browser_sort_order", "1"}}, {SortOrder::nameAsc, false, false, false}},
        {{{"browser_show_hidden", true},
          {"browser_is_grid_view", true},
          {"browser_show_all_files", true}},
         {SortOrder::nameAsc, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed.dump());
        openStore(c.seed);
        EXPECT_EQ(container.read(browserSettingsProvider).state(), c.expected);
    }
}

TEST_F(BrowserStateTest, SettersStoreFirstAndAFailedWriteLeavesTheSettingsAsTheyWere) {
    struct Case {
        const char* key;
        json written;
        // Takes the notifier as an argument because the same setter runs twice in each round, once
        // on a working store and once on one whose writes fail.
        std::function<QCoro::Task<>(BrowserSettingsNotifier&)> set;
        BrowserSettings expected;
    };
    const Case cases[] = {
        {"browser_sort_order",
         3,
         [](auto& n) { return n.setSortOrder(SortOrder::dateDesc); },
         {SortOrder::dateDesc, false, false, false}},
        {"browser_show_hidden",
         true,
         [](auto& n) { return n.setShowHidden(true); },
         {SortOrder::nameAsc, true, false, false}},
        {"browser_is_grid_view",
         true,
         [](auto& n) { return n.setGridView(true); },
         {SortOrder::nameAsc, false, true, false}},
        {"browser_show_all_files",
         true,
         [](auto& n) { return n.setShowAllFiles(true); },
         {SortOrder::nameAsc, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        openStore(json::object());
        BrowserSettingsNotifier& settings = container.read(browserSettingsProvider);
        // Kept as a task rather than run at once, which leaves a moment between the call and its
        // completion in which the state can be checked.
        auto write = c.set(settings);
        // Nothing is published before the write has completed.
        EXPECT_EQ(settings.state(), BrowserSettings{});
        runTask(std::move(write));
        EXPECT_EQ(settings.state(), c.expected);
        // Reads the file itself and not the store, so the value must have reached the disk by the
        // time the setter's task ends. An absent key reads as JSON null, which fails the
        // comparison with a clear message instead of throwing.
        EXPECT_EQ(json::parse(temp.readFile(QStringLiteral("prefs.json")).toStdString())
                      .value(c.key, json()),
                  c.written);

        // A new store returns the settings to their defaults, so the value just written cannot be
        // mistaken for an effect of the failing call below.
        openStore(json::object());
        BrowserSettingsNotifier& failing = container.read(browserSettingsProvider);
        blockWrites();
        // The write error reaches the setter's caller, and the state must still equal the defaults
        // because it is published only after a successful write.
        EXPECT_THROW(runTask(c.set(failing)), PreferencesWriteError);
        EXPECT_EQ(failing.state(), BrowserSettings{});
    }
}

// ---- keys and entries

TEST_F(BrowserStateTest, BrowseKeysSplitAtTheFirstColonAndKeepColonsInThePath) {
    struct Case {
        const char* key;
        BrowseKey expected;
    };
    // Splitting at the first colon means that a source id cannot contain one, while a path can:
    // "src1:/Movies/a:b" gives "src1" and "/Movies/a:b". Only a key with no colon at all gets the
    // root as its path. "src1:" keeps an empty path, and "src1:Movies" gets no slash put in front.
    const Case cases[] = {
        {"src1:/Movies/a:b", {QStringLiteral("src1"), QStringLiteral("/Movies/a:b")}},
        {"src1", {QStringLiteral("src1"), QStringLiteral("/")}},
        {"src1:/", {QStringLiteral("src1"), QStringLiteral("/")}},
        {"src1:", {QStringLiteral("src1"), QString()}},
        {"src1:Movies", {QStringLiteral("src1"), QStringLiteral("Movies")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowseKey::parse(QString::fromUtf8(c.key)), c.expected) << c.key;
}

TEST_F(BrowserStateTest, MediaItemsBecomeBrowseEntriesWithTheirParentAndType) {
    struct Case {
        MediaItem item;
        QString path;
        QString parent;
        MediaType type;
    };
    MediaItem withoutPath = fileItem(QStringLiteral("Clip.mp4"), std::nullopt);
    // Without a path the entry's path and parent come from the id, so the id has to look like a
    // path here; `fileItem` would have left the bare title in it.
    withoutPath.id = QStringLiteral("/Clips/Clip.mp4");
    // The parent is the text before the last slash, or "/" when that slash comes first or there is
    // none: "/Movies/Film.mkv" gives "/Movies", while "/Film.mkv" and "Film.mkv" both give "/". A
    // relative path stays relative, so "a/b/song.MP3" gives "a/b". The type follows the extension
    // in either case, but a folder stays a folder even when it is called "Movies.mkv".
    const Case cases[] = {
        {fileItem(QStringLiteral("Film.mkv"), QStringLiteral("/Movies/Film.mkv")),
         QStringLiteral("/Movies/Film.mkv"), QStringLiteral("/Movies"), MediaType::video},
        {fileItem(QStringLiteral("Film.mkv"), QStringLiteral("/Film.mkv")),
         QStringLiteral("/Film.mkv"), QStringLiteral("/"), MediaType::video},
        {fileItem(QStringLiteral("Film.mkv"), QStringLiteral("Film.mkv")),
         QStringLiteral("Film.mkv"), QStringLiteral("/"), MediaType::video},
        {fileItem(QStringLiteral("song.MP3"), QStringLiteral("a/b/song.MP3")),
         QStringLiteral("a/b/song.MP3"), QStringLiteral("a/b"), MediaType::audio},
        {fileItem(QStringLiteral("subs.srt"), QStringLiteral("/x/subs.srt")),
         QStringLiteral("/x/subs.srt"), QStringLiteral("/x"), MediaType::subtitle},
        {fileItem(QStringLiteral("data.bin"), QStringLiteral("/x/data.bin")),
         QStringLiteral("/x/data.bin"), QStringLiteral("/x"), MediaType::unknown},
        {withoutPath, QStringLiteral("/Clips/Clip.mp4"), QStringLiteral("/Clips"),
         MediaType::video},
        {folderItem(QStringLiteral("Movies.mkv"), QStringLiteral("/Movies.mkv")),
         QStringLiteral("/Movies.mkv"), QStringLiteral("/"), MediaType::folder},
        {folderItem(QStringLiteral("root"), QStringLiteral("/")), QStringLiteral("/"),
         QStringLiteral("/"), MediaType::folder},
        {folderItem(QStringLiteral("root"), QString()), QString(), QStringLiteral("/"),
         MediaType::folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const SourceItem entry = browseEntryOf(c.item);
        EXPECT_EQ(entry.id, c.path);
        EXPECT_EQ(entry.path, c.path);
        EXPECT_EQ(entry.title, c.item.title);
        EXPECT_EQ(entry.parentPath, c.parent);
        EXPECT_EQ(entry.type, c.type);
        EXPECT_EQ(entry.modifiedAt, c.item.modifiedAt);
        // Folders carry no size; files carry the item's.
        EXPECT_EQ(entry.size, c.item.isFolder ? std::nullopt : c.item.sizeBytes);
        EXPECT_TRUE(entry.metadata.empty());
    }
}

// ---- one folder

TEST_F(BrowserStateTest, AFolderIsListedWithTheSettingsAndAgainWhenTheyChange) {
    auto adapter = addFileTree(QStringLiteral("src1"));
    adapter->items[QStringLiteral("/Movies/a:b")] = {
        folderItem(QStringLiteral("Extras"), QStringLiteral("/Movies/a:b/Extras")),
        fileItem(QStringLiteral("Film.mkv"), QStringLiteral("/Movies/a:b/Film.mkv"), 4096)};

    auto browse = container.watch(singlePathBrowseProvider, QStringLiteral("src1:/Movies/a:b"));
    settled(*browse);
    ASSERT_TRUE(browse->state().hasValue()) << browse->state().errorText().toStdString();
    // Refers into the member's state, so it is used only up to the next change of settings, which
    // replaces the listing.
    const BrowseResult& first = *browse->state().valueOrNull();
    EXPECT_EQ(first.path, QStringLiteral("/Movies/a:b#1"));
    ASSERT_EQ(first.items.size(), 2u);
    EXPECT_EQ(first.items[0],
              SourceItem::folder(QStringLiteral("Extras"), QStringLiteral("/Movies/a:b"),
                                 QStringLiteral("/Movies/a:b/Extras"),
                                 Timestamp::fromMicros(1'700'000'000'000'000)));
    EXPECT_EQ(first.items[1].type, MediaType::video);
    EXPECT_EQ(first.items[1].size, 4096);

    BrowserSettingsNotifier& settings = container.read(browserSettingsProvider);
    // Held, so that the new listing is still running when the setting is stored.
    adapter->holdListings = true;
    runTask(settings.setSortOrder(SortOrder::sizeDesc));
    // Waits until the second listing has reached the adapter and is suspended there; before that
    // there is no promise to complete.
    ASSERT_TRUE(processEventsUntil([&] { return adapter->held.size() == 1; }));
    // While listing again the previous listing stays readable.
    EXPECT_TRUE(browse->state().isLoading());
    ASSERT_NE(browse->state().valueOrNull(), nullptr);
    EXPECT_EQ(browse->state().valueOrNull()->path, QStringLiteral("/Movies/a:b#1"));
    // Cleared before the release so that the third listing, started by the next setting, runs
    // straight through. The listing already waiting is not affected, because the flag is read only
    // when a listing starts.
    adapter->holdListings = false;
    adapter->held[0].complete();
    settled(*browse);
    runTask(settings.setShowHidden(true));
    settled(*browse);

    // One listing at creation and one for each changed setting. The third carries both changes,
    // since setting the hidden flag keeps the sort order chosen before it. The page from that call
    // is therefore "#3".
    EXPECT_EQ(adapter->calls, (std::vector<BrowseCall>{
                                  {QStringLiteral("/Movies/a:b"), SortOrder::nameAsc, false},
                                  {QStringLiteral("/Movies/a:b"), SortOrder::sizeDesc, false},
                                  {QStringLiteral("/Movies/a:b"), SortOrder::sizeDesc, true}}));
    EXPECT_EQ(browse->state().valueOrNull()->path, QStringLiteral("/Movies/a:b#3"));
}

TEST_F(BrowserStateTest, AKeyWithoutAPathListsTheRootOfAnIptvSource) {
    auto adapter = std::make_shared<ChannelListAdapter>();
    adapter->listing.items[QStringLiteral("/")] = {
        folderItem(QStringLiteral("News"), QStringLiteral("/News"))};
    manager->adapters[QStringLiteral("tv")] = adapter;

    auto browse = container.watch(singlePathBrowseProvider, QStringLiteral("tv"));
    settled(*browse);
    ASSERT_TRUE(browse->state().hasValue()) << browse->state().errorText().toStdString();
    // The key "tv" has no colon, so the adapter is asked for "/" and not for an empty path.
    EXPECT_EQ(adapter->listing.calls,
              (std::vector<BrowseCall>{{QStringLiteral("/"), SortOrder::nameAsc, false}}));
    ASSERT_EQ(browse->state().valueOrNull()->items.size(), 1u);
    EXPECT_EQ(browse->state().valueOrNull()->items[0].parentPath, QStringLiteral("/"));
}

TEST_F(BrowserStateTest, FailuresBecomeTheListingsErrorValue) {
    manager->adapters[QStringLiteral("stream")] = std::make_shared<StreamOnlyAdapter>();
    // The manager keeps the adapter alive; the pointer returned here is needed just long enough to
    // set the failure.
    addFileTree(QStringLiteral("broken"))->failure = QStringLiteral("share went away");

    struct Case {
        const char* key;
        QString error;
    };
    // The three keys fail at successive stages: no adapter under that id, an adapter that cannot
    // list folders, and an adapter whose listing throws. In each case the exception's text ends up
    // in the state, and watching the key does not throw.
    const Case cases[] = {
        {"missing:/a", QStringLiteral("Source not found: missing")},
        {"stream:/a",
         QStringLiteral("Adapter test::StreamOnlyAdapter for source \"stream\" does not "
                        "implement FolderBrowsable; BrowserPage cannot render it. Update the "
                        "adapter to extend FileSystemAdapterBase or implement FolderBrowsable "
                        "directly.")},
        {"broken:/a", QStringLiteral("share went away")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto browse = container.watch(singlePathBrowseProvider, QString::fromUtf8(c.key));
        settled(*browse);
        ASSERT_TRUE(browse->state().hasError());
        EXPECT_EQ(browse->state().errorText(), c.error);
    }
    // A matching text does not prove the exception's type, so the stored exception is thrown again
    // to check its class.
    auto refused = container.watch(singlePathBrowseProvider, QStringLiteral("stream:/b"));
    settled(*refused);
    EXPECT_THROW(std::rethrow_exception(refused->state().error()), FolderNotBrowsableError);
}

TEST_F(BrowserStateTest, OnlyTheNewestListingLands) {
    auto adapter = addFileTree(QStringLiteral("src1"));
    adapter->holdListings = true;
    auto browse = container.watch(singlePathBrowseProvider, QStringLiteral("src1:/a"));
    ASSERT_TRUE(processEventsUntil([&] { return adapter->held.size() == 1; }));
    // Starts a second listing while the first is still held, so `held[0]` is the listing by name
    // ascending and `held[1]` the one by name descending.
    runTask(container.read(browserSettingsProvider).setSortOrder(SortOrder::nameDesc));
    ASSERT_TRUE(processEventsUntil([&] { return adapter->held.size() == 2; }));

    // Released in reverse order on purpose. The newer listing lands as "/a#2", and the older one,
    // which would be "/a#1", completes afterwards and must not replace it.
    adapter->held[1].complete();
    settled(*browse);
    EXPECT_EQ(browse->state().valueOrNull()->path, QStringLiteral("/a#2"));
    // The older listing finishing afterwards changes nothing.
    adapter->held[0].complete();
    // A result that must not arrive gives no condition to wait for, so the loop is turned for a
    // fixed time instead.
    processEventsFor(50ms);
    EXPECT_TRUE(browse->state().hasValue());
    EXPECT_EQ(browse->state().valueOrNull()->path, QStringLiteral("/a#2"));
}

TEST_F(BrowserStateTest, AListingIsDroppedWhenNobodyWatchesIt) {
    auto adapter = addFileTree(QStringLiteral("src1"));
    auto browse = container.watch(singlePathBrowseProvider, QStringLiteral("src1:/a"));
    // The same key while it is held is the same member.
    EXPECT_EQ(container.watch(singlePathBrowseProvider, QStringLiteral("src1:/a")), browse);
    settled(*browse);
    // A `QPointer` turns null when its object is destroyed. It is checked right after the reset,
    // without turning the loop, so releasing the last reference must destroy the member
    // immediately.
    QPointer<SinglePathBrowse> alive(browse.get());
    browse.reset();
    EXPECT_TRUE(alive.isNull());

    // A dropped member no longer follows the settings.
    runTask(container.read(browserSettingsProvider).setShowHidden(true));
    processEventsFor(20ms);
    EXPECT_EQ(adapter->calls.size(), 1u);

    // Watching again lists afresh.
    auto again = container.watch(singlePathBrowseProvider, QStringLiteral("src1:/a"));
    settled(*again);
    EXPECT_EQ(adapter->calls.size(), 2u);
    // The setting changed while nobody was watching, and the new member picks it up from the
    // settings when it lists.
    EXPECT_TRUE(adapter->calls.back().showHidden);
}

// ---- last played in a folder

TEST_F(BrowserStateTest, TheLastPlayedEntryOfAFolderFollowsTheHistoryStore) {
    std::shared_ptr<AppDatabase> db =
        AppDatabase::openFile(temp.filePath(QStringLiteral("kestro.db")));
    // The fixture provides no database, so this has to come before the first watch of a last
    // played entry; the test after this one shows what happens without it.
    container.provide(databaseProvider, db);
    HistoryDao& history = db->historyDao();
    // Stores a play under the id "source:path". The seconds become microseconds, so 100 is stored
    // as 100'000'000, and the rising values make each later call the more recent play.
    auto play = [&](const char* id, qint64 second, PlaybackOrigin origin) {
        runTask(history.upsertHistoryWithOrigin(QString::fromUtf8(id), 1000, 60'000, false,
                                                Timestamp::fromMicros(second * 1'000'000), origin));
    };

    auto last = container.watch(lastPlayedInDirectoryProvider, QStringLiteral("src1:/Movies"));
    ASSERT_TRUE(processEventsUntil([&] { return last->state().hasValue(); }));
    // The pointer tells whether there is a value at all, and the optional behind it whether
    // anything was played. A folder without plays has a value that holds nothing, so it is neither
    // loading nor failed.
    EXPECT_EQ(*last->state().valueOrNull(), std::nullopt);

    play("src1:/Movies/a.mkv", 100, PlaybackOrigin::browser);
    ASSERT_TRUE(processEventsUntil([&] {
        return last->state().hasValue() &&
               *last->state().valueOrNull() == QStringLiteral("/Movies/a.mkv");
    }));

    // Another source, a subfolder and another origin are not this folder's browser plays.
    play("src2:/Movies/b.mkv", 200, PlaybackOrigin::browser);
    play("src1:/Movies/Sub/c.mkv", 300, PlaybackOrigin::browser);
    play("src1:/Movies/d.mkv", 400, PlaybackOrigin::favorites);
    play("src1:/Movies/e:1.mkv", 500, PlaybackOrigin::browser);
    ASSERT_TRUE(processEventsUntil([&] {
        return last->state().hasValue() &&
               *last->state().valueOrNull() == QStringLiteral("/Movies/e:1.mkv");
    }));

    // A key with colons in its path watches that folder.
    auto colon = container.watch(lastPlayedInDirectoryProvider, QStringLiteral("src1:/Movies/x:y"));
    // The key splits into "src1" and the folder "/Movies/x:y", so this play lies directly in the
    // watched folder.
    play("src1:/Movies/x:y/f.mkv", 600, PlaybackOrigin::browser);
    ASSERT_TRUE(processEventsUntil([&] {
        return colon->state().hasValue() &&
               *colon->state().valueOrNull() == QStringLiteral("/Movies/x:y/f.mkv");
    }));
}

TEST_F(BrowserStateTest, TheLastPlayedEntryFailsWithoutTheDatabase) {
    auto last = container.watch(lastPlayedInDirectoryProvider, QStringLiteral("src1:/Movies"));
    // Checked without turning the event loop: the error is already in the state when the watch
    // returns.
    ASSERT_TRUE(last->state().hasError());
    EXPECT_THROW(std::rethrow_exception(last->state().error()), ProviderNotProvidedError);
}

// ---- sort mode

TEST_F(BrowserStateTest, SortModeChangesOnlyInTheStatesWhereACallApplies) {
    SortModeNotifier& mode = container.read(sortModeProvider);
    IsMediaLibrarySortMode& isLibrary = container.read(isMediaLibrarySortModeProvider);
    const SortModeState off;
    const SortModeState on{true, SortTarget::mediaLibrary, std::nullopt, false};

    enum Call { toggle, enter, exit, select, moving, moveTo, clear };
    struct Step {
        Call call;
        // Used by `select` and `moveTo`; the other calls ignore it.
        int index;
        SortModeState expected;
    };
    // The steps run in order on one notifier, so the expected state of each is the starting point
    // of the next, and inserting a step can change what follows. After selecting 2, `moveTo` 4
    // does nothing until `moving` has been switched on, and then the selection becomes 4. Entering
    // while already on drops the selection, as the step after selecting 3 shows.
    const Step steps[] = {
        // Off: only entering does anything.
        {select, 2, off},
        {moving, 0, off},
        {moveTo, 1, off},
        {clear, 0, off},
        {toggle, 0, on},
        // On, without a selection: moving and moving to are ignored.
        {moving, 0, on},
        {moveTo, 4, on},
        {select, 2, {true, SortTarget::mediaLibrary, 2, false}},
        {moveTo, 4, {true, SortTarget::mediaLibrary, 2, false}},
        {moving, 0, {true, SortTarget::mediaLibrary, 2, true}},
        {moveTo, 4, {true, SortTarget::mediaLibrary, 4, true}},
        // Selecting again stops moving.
        {select, 1, {true, SortTarget::mediaLibrary, 1, false}},
        {moving, 0, {true, SortTarget::mediaLibrary, 1, true}},
        {moving, 0, {true, SortTarget::mediaLibrary, 1, false}},
        {clear, 0, on},
        {select, 3, {true, SortTarget::mediaLibrary, 3, false}},
        {enter, 0, on},
        {toggle, 0, off},
        {toggle, 0, on},
        {exit, 0, off},
    };
    for (const Step& s : steps) {
        switch (s.call) {
        case toggle:
            mode.toggleSortMode();
            break;
        case enter:
            mode.enterSortMode();
            break;
        case exit:
            mode.exitSortMode();
            break;
        case select:
            mode.selectItem(s.index);
            break;
        case moving:
            mode.toggleMoving();
            break;
        case moveTo:
            mode.moveSelectedTo(s.index);
            break;
        case clear:
            mode.clearSelection();
            break;
        }
        // `s` refers into the array, so subtracting its start gives the step's position for the
        // message.
        EXPECT_EQ(mode.state(), s.expected) << "step " << (&s - steps);
        EXPECT_EQ(isLibrary.state(), s.expected.isActive) << "step " << (&s - steps);
    }
    // copyWith cannot clear the selection.
    const SortModeState selected{true, SortTarget::mediaLibrary, 2, false};
    // An empty index in the argument reads as "leave it alone", so 2 stays. Dropping the selection
    // while staying in sort mode goes through `clearSelection`.
    EXPECT_EQ(selected.copyWith({.selectedIndex = std::nullopt}).selectedIndex, 2);
}

TEST_F(BrowserStateTest, TheLibrarySortFlagIsAnnouncedOnlyWhenItChanges) {
    SortModeNotifier& mode = container.read(sortModeProvider);
    IsMediaLibrarySortMode& isLibrary = container.read(isMediaLibrarySortModeProvider);
    int changes = 0;
    QObject::connect(&isLibrary, &NotifierBase::changed, [&] { ++changes; });
    // Entering turns the flag from false to true, which counts once. Selecting and moving change
    // the sort mode's own state but leave the flag true, so the count stays at 1 until leaving
    // turns it false.
    mode.enterSortMode();
    mode.selectItem(1);
    mode.toggleMoving();
    EXPECT_EQ(changes, 1);
    mode.exitSortMode();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(isLibrary.state());
}

} // namespace
