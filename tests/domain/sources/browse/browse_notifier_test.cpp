/*
 * Tests how the browsing state follows folder listings. The notifier asks a scripted manager for
 * the current adapter on each call, lists a folder through it, turns the media items into source
 * items and publishes a new state only when the listing succeeds. Failures in browse() leave the
 * state alone, while init() and getPlaybackHandle() pass adapter failures on. The fakes record the
 * paths listed and the accesses stored, so a test can also tell what was not called.
 */
#include <deque>
#include <gtest/gtest.h>
#include <map>

#include "domain/media/media_item.h"
#include "domain/sources/browse_notifier.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/emby/emby_adapter.h"
#include "domain/sources/source_providers.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/unscripted_sources.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// A folder source whose listings the test writes; every folder it has no listing for fails.
// Its handles carry the adapter's name before the item's path as their URL.
class FolderAdapter : public SourceAdapter, public FolderBrowsable, public ReportlessStreamable {
public:
    explicit FolderAdapter(QString name) : name(std::move(name)) {}
    QString name;
    std::map<QString, std::vector<MediaItem>> folders;
    std::map<QString, QString> cutShort; // folders whose listing stopped early, and why
    QStringList listed;

    QCoro::Task<FolderPage> browseFolder(QString path, SortOrder, bool) override {
        // Recorded before the lookup, so a folder that fails to list is counted too.
        listed << path;
        const auto found = folders.find(path);
        if (found == folders.end())
            throw KestroError(QStringLiteral("no such folder"));
        FolderPage page{path, std::nullopt, found->second, int(found->second.size()), false};
        // A listing cut short still returns its items and only adds the reason, so it is not a
        // failure.
        if (const auto cut = cutShort.find(path); cut != cutShort.end())
            page.incompleteError = cut->second;
        co_return page;
    }
    QCoro::Task<ConnectionResult> testConnection() override { co_return ConnectionResult{}; }
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem item) override {
        PlaybackHandle handle;
        // An item without a path falls back to its id. For the adapter "first" and the path
        // /a/x.mkv the URL is first/a/x.mkv, which tells a test which adapter answered.
        handle.url = name + item.path.value_or(item.id);
        co_return handle;
    }
    QCoro::Task<> dispose() override { co_return; }
};

// Hands out whatever adapter the test made current, as the real manager does after it
// replaced one.
class AdapterManager : public UnscriptedSourceManager {
public:
    std::shared_ptr<SourceAdapter> current;
    std::exception_ptr failure;
    int adapterCalls = 0;
    QStringList accessed;
    bool accessFails = false;

    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString) override {
        // Counted before a scripted failure is thrown, so failed calls are included.
        ++adapterCalls;
        if (failure)
            std::rethrow_exception(failure);
        // The caller gets a local copy, so `current` stays set for the next call.
        std::shared_ptr<SourceAdapter> adapter = current;
        co_return adapter;
    }
    QCoro::Task<> updateLastAccess(QString id) override {
        // Throws before the id is recorded, so `accessed` lists only the updates that succeeded.
        if (accessFails)
            throw KestroError(QStringLiteral("database gone"));
        accessed << id;
        co_return;
    }
};

MediaItem item(QString id, QString title, std::optional<QString> path = std::nullopt,
               MediaKind kind = MediaKind::unknown, bool isFolder = false) {
    MediaItem made;
    made.id = std::move(id);
    made.title = std::move(title);
    made.path = std::move(path);
    made.kind = kind;
    made.isFolder = isFolder;
    return made;
}

class BrowseNotifierTest : public ::testing::Test {
protected:
    // The root holds the folder /a, which holds one file, and /b is empty; a path such as /missing
    // has no entry and fails. The body runs after the members below are built, so adapter and
    // manager are ready to use here.
    BrowseNotifierTest() {
        adapter->folders["/"] = {item("/a", "a", "/a", MediaKind::unknown, true)};
        adapter->folders["/a"] = {item("/a/x.mkv", "x.mkv", "/a/x.mkv")};
        adapter->folders["/b"] = {};
        manager.current = adapter;
    }
    std::shared_ptr<FolderAdapter> adapter = std::make_shared<FolderAdapter>("first");
    AdapterManager manager;
    // Declared after the manager, which it is given and calls for its adapter.
    BrowseNotifier notifier{manager, QStringLiteral("s1")};
};

TEST_F(BrowseNotifierTest, AFreshStateShowsTheRootUntilInitHasListedIt) {
    // A notifier that has listed nothing already names its source and the root, but has no result.
    const BrowseState fresh = notifier.state();
    EXPECT_EQ(fresh.sourceId, "s1");
    EXPECT_EQ(fresh.currentPath, "/");
    EXPECT_FALSE(fresh.result);
    EXPECT_EQ(fresh.pathHistory, QStringList{"/"});

    runTask(notifier.init());
    ASSERT_TRUE(notifier.state().result);
    EXPECT_EQ(notifier.state().result->path, "/");
    EXPECT_EQ(notifier.state().pathHistory, QStringList{"/"});
    // By default init() also stores the last access; init(false) in the tests below leaves that
    // out.
    EXPECT_EQ(manager.accessed, QStringList{"s1"});
}

TEST_F(BrowseNotifierTest, HistoryGrowsOnlyForANewFolderWithAddToHistory) {
    runTask(notifier.init(false));
    // One browse() call and the history expected after it. The steps run on the same notifier, so
    // each builds on the state the one before left.
    struct Step {
        QString path;
        bool addToHistory;
        QStringList history;
    };
    const QString root = QStringLiteral("/");
    const QString a = QStringLiteral("/a");
    const std::vector<Step> steps{
        {a, true, QStringList{root, a}},
        {a, true, QStringList{root, a}},                     // the current folder again
        {QStringLiteral("/b"), false, QStringList{root, a}}, // not recorded, yet shown
        {a, true, QStringList{root, a, a}},                  // new again after /b
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path.toStdString());
        runTask(notifier.browse(step.path, false, step.addToHistory));
        EXPECT_EQ(notifier.state().currentPath, step.path);
        ASSERT_TRUE(notifier.state().result);
        EXPECT_EQ(notifier.state().result->path, step.path);
        EXPECT_EQ(notifier.state().pathHistory, step.history);
    }
    // Neither init(false) nor browse() with false as its second argument stored an access.
    EXPECT_TRUE(manager.accessed.isEmpty());
}

TEST_F(BrowseNotifierTest, EntriesAreFoldersByFlagOrKindAndFilesByTheirName) {
    adapter->folders["/live"] = {
        item("g1", "News", std::nullopt, MediaKind::folder),
        item("s", "Show", "/live/show", MediaKind::series),
        item("c1", "CCTV-1", "/live/News/c1", MediaKind::liveChannel),
        item("f", "clip.mp4", "/live/clip.mp4"),
    };
    runTask(notifier.browse("/live", false));
    const std::vector<SourceItem>& entries = notifier.state().result->items;
    ASSERT_EQ(entries.size(), 4u);
    // This item has no path, so its id stands in, and its parent is the folder being browsed.
    EXPECT_EQ(entries[0], SourceItem::folder("News", QString("/live"), "g1"));
    // The item's folder flag is not set; the series kind alone makes it a folder.
    EXPECT_EQ(entries[1].type, MediaType::folder);
    EXPECT_EQ(entries[1].path, "/live/show");
    // A channel name without an extension is of no known type.
    EXPECT_EQ(entries[2].type, MediaType::unknown);
    // The parent is the folder that was listed. Taken from the item's own path, /live/News/c1, it
    // would have been /live/News.
    EXPECT_EQ(entries[2].parentPath, "/live");
    EXPECT_EQ(entries[3].type, MediaType::video);
    // An item with a path is identified by that path and not by its id "f".
    EXPECT_EQ(entries[3].id, "/live/clip.mp4");
}

TEST_F(BrowseNotifierTest, FailuresLeaveTheLastGoodListingAndNeverReachTheCaller) {
    runTask(notifier.init(false));
    const BrowseState before = notifier.state();

    // The adapter is reached here and its listing throws, whereas the next failure comes from the
    // manager before there is an adapter.
    runTask(notifier.browse("/missing", true));
    EXPECT_EQ(notifier.state(), before);

    manager.failure = std::make_exception_ptr(
        CredentialsUnavailableException(QStringLiteral("s1"), CredentialStatus::needsReentry));
    runTask(notifier.browse("/a", true));
    EXPECT_EQ(notifier.state(), before);
    // Both calls asked for a last-access update, but a failed listing does not store one.
    EXPECT_TRUE(manager.accessed.isEmpty());

    // A failing last-access update keeps the new listing.
    manager.failure = nullptr;
    manager.accessFails = true;
    runTask(notifier.browse("/a", true));
    EXPECT_EQ(notifier.state().currentPath, "/a");
}

TEST_F(BrowseNotifierTest, AListingCutShortIsShownWithItsError) {
    runTask(notifier.init(false));
    adapter->cutShort["/a"] = QStringLiteral("the answer ended early");
    runTask(notifier.browse("/a", false));
    ASSERT_TRUE(notifier.state().result.has_value());
    EXPECT_EQ(notifier.state().result->items.size(), 1u);
    EXPECT_EQ(notifier.state().result->incompleteError, "the answer ended early");

    // The error belongs to one listing, so the next complete listing clears it.
    runTask(notifier.browse("/", false));
    EXPECT_FALSE(notifier.state().result->incompleteError.has_value());
}

TEST_F(BrowseNotifierTest, AnAdapterWithoutFoldersChangesNothing) {
    FakeMediaServer server(MediaServerKind::Emby);
    // A real adapter that offers no folder browsing. Both calls return without an error, the state
    // stays as it was constructed, and the server's journal shows that no request went out.
    manager.current = std::make_shared<EmbyAdapter>(mediaServerSource(server), std::nullopt);
    runTask(notifier.init());
    runTask(notifier.browse("/a", true));
    EXPECT_EQ(notifier.state(), BrowseState{"s1"});
    EXPECT_TRUE(manager.accessed.isEmpty());
    EXPECT_TRUE(server.journal().empty());
}

TEST_F(BrowseNotifierTest, EveryCallUsesTheManagersCurrentAdapter) {
    // Lists the root through the first adapter, which must not be asked for another listing after
    // the exchange.
    runTask(notifier.init(false));
    EXPECT_EQ(runTask(notifier.getPlaybackHandle(SourceItem::fromFile("x.mkv", "/a/x.mkv"))).url,
              "first/a/x.mkv");

    // The manager replaced (and disposed) the first adapter.
    auto replacement = std::make_shared<FolderAdapter>("second");
    replacement->folders["/a"] = {item("/a/y.mkv", "y.mkv", "/a/y.mkv")};
    manager.current = replacement;
    runTask(notifier.browse("/a", false));
    EXPECT_EQ(notifier.state().result->items[0].title, "y.mkv");
    // Still only the root from init(), so the later browse of /a went to the replacement.
    EXPECT_EQ(adapter->listed, QStringList{"/"});
    EXPECT_EQ(runTask(notifier.getPlaybackHandle(SourceItem::fromFile("y.mkv", "/a/y.mkv"))).url,
              "second/a/y.mkv");
    // One call each for init(), the first handle, browse() and the second handle: the notifier
    // keeps no adapter between calls.
    EXPECT_EQ(manager.adapterCalls, 4);
}

TEST_F(BrowseNotifierTest, AdapterFailuresReachInitAndPlaybackUrlCallers) {
    manager.failure = std::make_exception_ptr(
        CredentialsUnavailableException(QStringLiteral("s1"), CredentialStatus::unavailable));
    // The same kind of failure that browse() swallows has to come out of both of these calls with
    // its status intact.
    for (const std::exception_ptr& failure :
         {runTaskFailure(notifier.init()),
          runTaskFailure(notifier.getPlaybackHandle(SourceItem::fromFile("x.mkv", "/a/x.mkv")))}) {
        try {
            std::rethrow_exception(failure);
        } catch (const CredentialsUnavailableException& e) {
            EXPECT_EQ(e.status(), CredentialStatus::unavailable);
        } catch (...) {
            ADD_FAILURE() << "not CredentialsUnavailableException";
        }
    }
}

TEST(BrowseNotifierProviderTest, OneNotifierPerSourceListsItsRootAtOnce) {
    auto manager = std::make_shared<AdapterManager>();
    auto adapter = std::make_shared<FolderAdapter>("a");
    adapter->folders["/"] = {item("/x.mkv", "x.mkv", "/x.mkv")};
    manager->current = adapter;
    ProviderContainer container;
    container.provide<SourceManager>(sourceManagerProvider, manager);

    // Reading the provider creates the notifier and starts its first listing; the test does not
    // call init() itself.
    BrowseNotifier& notifier = container.read(browseNotifierProvider, QStringLiteral("s1"));
    EXPECT_EQ(&container.read(browseNotifierProvider, QStringLiteral("s1")), &notifier);
    // The source id is the key, so another id gets a notifier of its own.
    EXPECT_NE(&container.read(browseNotifierProvider, QStringLiteral("s2")), &notifier);
    // The listing finishes on the event loop, so the test has to process events until a result is
    // there.
    EXPECT_TRUE(processEventsUntil([&] { return notifier.state().result.has_value(); }));
    EXPECT_EQ(notifier.state().sourceId, "s1");
    container.dispose();
}

} // namespace
