/*
 * Runs LocalAdapter on real files in a temp tree: it checks that paths and links stay inside the
 * source root, what a folder listing contains, and how a bookmark is started, renewed and
 * released. The fixture rebuilds the tree for each test and records the bookmark methods called,
 * the debug lines and the renewed bookmark data. A bookmark call travels from the adapter through
 * the method channel to the fixture's handler, which notes its name and passes it on to the
 * plug-in. The tests run the adapter's coroutines through runTask, or runTaskFailure where an
 * error is expected. The last test reaches the adapter through SourceRegistry instead of
 * constructing it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "core/logging/debug_console.h"
#include "data/models/local_config.h"
#include "data/models/media_source.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/registry/typed_config.h"
#include "domain/sources/secure_bookmark/secure_bookmark_channel.h"
#include "host/plugins/secure_bookmark_plugin.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/method_channel.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::runTask;
using test::runTaskFailure;

// Tests compare these texts in full, so rewording a message in the adapter fails them. In the
// playback table kDenied also marks the rows that must fail.
const QString kDenied = QStringLiteral("Access denied: path outside root directory");
const QString kNotFound = QStringLiteral("Directory not found");
// "电影　合集" (with an ideographic space) and "千与千寻.mkv".
const QString kCjkFolder = QStringLiteral(u"电影\u3000合集");
const QString kCjkFile = QStringLiteral(u"千与千寻.mkv");

// Gives a null error a text of its own, so a call that unexpectedly succeeds shows up as a
// readable mismatch.
QString failureText(std::exception_ptr error) {
    return error ? describeException(error) : QStringLiteral("<no failure>");
}

QStringList pageTitlesOf(const FolderPage& page) {
    QStringList titles;
    for (const MediaItem& item : page.items)
        titles.append(item.title);
    return titles;
}

// A temp tree with a root folder and a sibling "outside" folder, the host's real bookmark
// plug-in behind the channel (with the methods it receives recorded), and the debug lines.
class LocalAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.makeDir("root");
        outside = temp.makeDir("outside");
        temp.writeFile("outside/secret.mkv", "secret");
        // Ten bytes; the listing test expects exactly this size.
        temp.writeFile("root/top.mkv", "0123456789");
        temp.writeFile("root/Movies/Action/Film.mkv", "film");
        temp.writeFile("root/Movies/Film 2.mkv", "film two");
        temp.writeFile("root/" + kCjkFolder + "/" + kCjkFile, "cjk");
        temp.writeFile("root/Show/Season 2/Show.S02E05.mkv", "episode");
        temp.writeFile("root/Show/Season 2/Show.S02E05.en.srt", "1");
        temp.writeFile("root/Show/Season 2/Show.S02E05.zh.ass", "1");
        temp.writeFile("root/Show/Season 2/Other.srt", "1");
        temp.writeFile("root/b/clip.mp4", "clip");
        // This file, the hidden folder and the unknown type below must all be missing from a
        // default listing of the root.
        temp.writeFile("root/.DS_Store", "meta");
        temp.writeFile("root/.hidden/x.mkv", "x");
        temp.writeFile("root/notes.xyz", "notes");
        // A relative target is resolved from the folder that holds the link, so "Movies" means
        // root/Movies and "../outside" means the sibling of root.
        link("Movies", "root/inside-link");
        link("../outside", "root/outside-link");
        link(outside + "/secret.mkv", "root/outside-file.mkv");
        // The targets of these two links do not exist. One would lie outside the root and the
        // other inside, which lets the tests separate "leads out" from "leads nowhere".
        link("../outside/not-yet.mkv", "root/dangling-out.mkv");
        link("Movies/not-yet.mkv", "root/dangling-in.mkv");

        // The name is noted before the plug-in runs, so calls that fail are recorded as well. The
        // lambda holds this, which is why TearDown has to remove it while the fixture still
        // exists.
        channel.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
            methods.append(call.method);
            plugin.handle(call, std::move(result));
        });
    }

    void TearDown() override { channel.setMethodCallHandler(nullptr); }

    // Returns void because a fatal gtest assertion needs that. A failed ASSERT leaves this helper
    // only; the calling test or SetUp carries on.
    void link(const QString& target, const QString& at) {
        ASSERT_TRUE(QFile::link(target, temp.filePath(at))) << at.toStdString();
    }

    MediaSource sourceFor(const QString& rootPath, std::optional<QString> bookmark = {}) {
        MediaSource source = MediaSource::local(LocalConfig{rootPath, std::move(bookmark)}, "L");
        // A fixed id, which the listing test expects on each item's sourceId and the registry test
        // on the updated source.
        source.id = QStringLiteral("local-1");
        return source;
    }

    LocalAdapter adapterFor(const QString& rootPath, std::optional<QString> bookmark = {}) {
        // The callback just records the new data. The parameter is taken by value, so the text
        // lives in the coroutine's own frame and does not depend on the caller's string.
        return LocalAdapter(sourceFor(rootPath, std::move(bookmark)),
                            [this](QString data) -> QCoro::Task<> {
                                renewals.append(data);
                                co_return;
                            });
    }

    // Uses the same channel as the adapter, so the save is recorded in methods too; a test that
    // compares that list clears it afterwards. A failed save is reported but does not stop the
    // test.
    QString saveBookmark(const QString& path) {
        const BookmarkSaveResult saved = runTask(SecureBookmarkChannel::saveBookmark(path));
        EXPECT_TRUE(saved.success) << saved.error.value_or("").toStdString();
        return saved.bookmarkData.value_or(QString());
    }

    // Members are destroyed in reverse order, so the temp tree, declared first, outlives the
    // plug-in and the channel that work on it.
    test::TempDir temp;
    QString root;
    QString outside;
    SecureBookmarkPlugin plugin{std::make_unique<PathBookmarks>()};
    // Carries the name SecureBookmarkChannel uses, so the adapter's calls arrive at the handler
    // set in SetUp.
    MethodChannel channel{QString::fromLatin1(SecureBookmarkChannel::kChannelName)};
    QStringList methods;
    QStringList debugLines;
    // Declared after debugLines because its callback appends to that list: the sink is destroyed
    // first and cannot write to a dead list.
    ScopedInstance<DebugConsoleSink> consoleSink_{
        DebugConsoleSink{[this](const QString& line) { debugLines.append(line); }}};
    QStringList renewals;
};

TEST_F(LocalAdapterTest, PlaybackUrlsStayInsideTheRootTextuallyAndThroughLinks) {
    LocalAdapter adapter = adapterFor(root);
    struct Case {
        const char* path;
        QString expected; // below the root's file URL, or the error
    };
    // Each of these characters takes three UTF-8 bytes, and each byte becomes one escape: the
    // ideographic space U+3000 turns into %E3%80%80.
    const QString cjk = QStringLiteral("/%E7%94%B5%E5%BD%B1%E3%80%80%E5%90%88%E9%9B%86/"
                                       "%E5%8D%83%E4%B8%8E%E5%8D%83%E5%AF%BB.mkv");
    // Repeated or missing slashes are evened out and ".." is resolved on the text, so
    // "/a/../b/clip.mp4" works although no folder a exists. "/a/../../outside" climbs one level
    // above the root and is refused. Existence is not required: a missing file inside still gets a
    // URL, while a missing file behind outside-link is refused because its folder lies outside. A
    // URL keeps the link's name, not the target's.
    const Case cases[] = {
        {"/Movies/Action/Film.mkv", "/Movies/Action/Film.mkv"},
        {"Movies/Film 2.mkv", "/Movies/Film%202.mkv"},
        {"//Movies//Film 2.mkv", "/Movies/Film%202.mkv"},
        {"/a/../b/clip.mp4", "/b/clip.mp4"},
        {"/inside-link/Film 2.mkv", "/inside-link/Film%202.mkv"},
        {"/Movies/not-there-yet.mkv", "/Movies/not-there-yet.mkv"},
        {"/", ""},
        {"", ""},
        {"/../outside/secret.mkv", kDenied},
        {"/a/../../outside/secret.mkv", kDenied},
        {"/Movies/../../root-sibling", kDenied},
        {"/outside-link/secret.mkv", kDenied},
        {"/outside-link/not-there.mkv", kDenied},
        {"/outside-file.mkv", kDenied},
        // A dangling link is judged by where it points: the target may appear later.
        {"/dangling-out.mkv", kDenied},
        {"/dangling-in.mkv", "/dangling-in.mkv"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        if (c.expected == kDenied) {
            EXPECT_EQ(failureText(runTaskFailure(adapter.getPlaybackUrl(path))), kDenied) << c.path;
        } else {
            EXPECT_EQ(runTask(adapter.getPlaybackUrl(path)), "file://" + root + c.expected)
                << c.path;
        }
    }

    // Names with CJK characters and an ideographic space are percent-encoded as UTF-8 and
    // lead back to the file.
    const QString url = runTask(adapter.getPlaybackUrl("/" + kCjkFolder + "/" + kCjkFile));
    EXPECT_EQ(url, "file://" + root + cjk);
    // Decoding the URL has to give the real name on disk; comparing text alone would not show
    // that.
    EXPECT_TRUE(QFile::exists(QUrl(url).toLocalFile()));
}

TEST_F(LocalAdapterTest, ARootReachedThroughALinkConfinesToWhereItLeads) {
    link(root, "root-link");
    // The trailing slash is dropped from the root. Links are judged against the folder the root
    // leads to: inside-link resolves to root/Movies, which does not lie below the path root-link,
    // yet it must be accepted. The returned URL still uses the root as it was configured.
    LocalAdapter adapter = adapterFor(temp.filePath("root-link") + "/");
    EXPECT_EQ(adapter.root(), temp.filePath("root-link"));
    EXPECT_EQ(runTask(adapter.getPlaybackUrl("/inside-link/Film 2.mkv")),
              "file://" + temp.filePath("root-link") + "/inside-link/Film%202.mkv");
    EXPECT_EQ(failureText(runTaskFailure(adapter.getPlaybackUrl("/outside-link/secret.mkv"))),
              kDenied);
}

TEST_F(LocalAdapterTest, ListingLeavesOutLinksLeadingOutHiddenNamesAndUnknownTypes) {
    LocalAdapter adapter = adapterFor(root);
    const FolderPage page = runTask(adapter.browseFolder(""));
    EXPECT_EQ(page.path, "/");
    EXPECT_EQ(page.parentPath, std::nullopt);
    // Folders come before files, and case is ignored when sorting, so "b" and "inside-link"
    // precede "Movies". dangling-in.mkv is missing here and also from the refused names below: it
    // does not lead outside, it has nothing to list.
    EXPECT_EQ(pageTitlesOf(page),
              QStringList({"b", "inside-link", "Movies", "Show", kCjkFolder, "top.mkv"}));
    EXPECT_EQ(page.total, 6);
    EXPECT_FALSE(page.hasMore);

    QStringList refused;
    for (const char* name : {"outside-link", "outside-file.mkv", "dangling-out.mkv"}) {
        refused.append(QStringLiteral("[LocalAdapter] Not listing \"%1\": link leads outside the "
                                      "source root")
                           .arg(QString::fromLatin1(name)));
    }
    // Collected after a single listing, so each refused name is expected once. Both lists are
    // sorted because the order in which the folder is read is not part of the check.
    QStringList seen = debugLines.filter("Not listing");
    seen.sort();
    refused.sort();
    EXPECT_EQ(seen, refused);
    EXPECT_EQ(runTask(adapter.browseFolder("/")), page);

    // The link into the root is an ordinary folder; the file at the top keeps its facts.
    const MediaItem& linked = page.items[1];
    EXPECT_EQ(linked.id, "/inside-link");
    EXPECT_EQ(linked.path, std::optional<QString>("/inside-link"));
    EXPECT_TRUE(linked.isFolder);
    EXPECT_EQ(linked.kind, MediaKind::folder);
    EXPECT_EQ(linked.sourceId, "local-1");
    const MediaItem& top = page.items[5];
    EXPECT_EQ(top.path, std::optional<QString>("/top.mkv"));
    EXPECT_EQ(top.sizeBytes, 10);
    ASSERT_TRUE(top.modifiedAt.has_value());
    // Compared in whole seconds, so a difference in the precision of the two timestamps does not
    // matter.
    EXPECT_EQ(top.modifiedAt->toDateTime().toSecsSinceEpoch(),
              QFileInfo(root + "/top.mkv").lastModified().toSecsSinceEpoch());
    EXPECT_EQ(top.kind, MediaKind::movie);

    // Hidden entries appear on request; a name of unknown type never does.
    EXPECT_EQ(
        pageTitlesOf(runTask(adapter.browseFolder("/", SortOrder::nameAsc, true))),
        QStringList({".hidden", "b", "inside-link", "Movies", "Show", kCjkFolder, "top.mkv"}));
}

TEST_F(LocalAdapterTest, FoldersListWithParentPathsAndUserPathsThroughLinks) {
    LocalAdapter adapter = adapterFor(root);
    const FolderPage movies = runTask(adapter.browseFolder("/Movies"));
    EXPECT_EQ(movies.path, "/Movies");
    // A folder directly under the root has "/" as its parent, whereas the root page has no parent
    // at all.
    EXPECT_EQ(movies.parentPath, std::optional<QString>("/"));
    EXPECT_EQ(pageTitlesOf(movies), QStringList({"Action", "Film 2.mkv"}));
    EXPECT_EQ(movies.items[1].path, std::optional<QString>("/Movies/Film 2.mkv"));

    const FolderPage action = runTask(adapter.browseFolder("/Movies/Action"));
    EXPECT_EQ(action.parentPath, std::optional<QString>("/Movies"));
    EXPECT_EQ(action.items.at(0).path, std::optional<QString>("/Movies/Action/Film.mkv"));

    const FolderPage viaLink = runTask(adapter.browseFolder("/inside-link"));
    // Paths keep the way the user came: the folder is /inside-link/Action here, not
    // /Movies/Action, although both are the same folder on disk.
    EXPECT_EQ(viaLink.items.at(0).path, std::optional<QString>("/inside-link/Action"));

    const FolderPage cjk = runTask(adapter.browseFolder("/" + kCjkFolder));
    EXPECT_EQ(pageTitlesOf(cjk), QStringList({kCjkFile}));
    EXPECT_EQ(cjk.items.at(0).path, "/" + kCjkFolder + "/" + kCjkFile);

    // /a/../b is b directly under the root.
    EXPECT_EQ(pageTitlesOf(runTask(adapter.browseFolder("/a/../b"))), QStringList({"clip.mp4"}));
}

TEST_F(LocalAdapterTest, BrowsingOutsideTheRootOrNowhereFails) {
    LocalAdapter adapter = adapterFor(root);
    struct Case {
        const char* path;
        QString error;
    };
    // Leaving the root is reported as denied even though the outside folder exists. Inside the
    // root, a missing folder, a plain file and a dangling link all give the same "not found",
    // since none of them is a folder that can be read.
    const Case cases[] = {
        {"/../outside", kDenied},
        {"/a/../../outside", kDenied},
        {"/outside-link", kDenied},
        {"/Movies/nothing", kNotFound},
        {"/Movies/nothing/deeper", kNotFound},
        {"/top.mkv", kNotFound},
        {"/dangling-in.mkv", kNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureText(runTaskFailure(adapter.browseFolder(QString::fromUtf8(c.path)))),
                  c.error)
            << c.path;
    }
}

TEST_F(LocalAdapterTest, AMissingRootFailsTheConnectionTestAndEveryListing) {
    EXPECT_EQ(runTask(adapterFor(root).testConnection()), ConnectionResult::success());
    for (const QString& missing : {temp.filePath("gone"), QString(), QStringLiteral("relative")}) {
        LocalAdapter adapter = adapterFor(missing);
        // The two calls report the same cause differently: the connection test returns a failure
        // result with its own text, while browsing throws.
        EXPECT_EQ(runTask(adapter.testConnection()),
                  ConnectionResult::failure("Directory does not exist"))
            << missing.toStdString();
        EXPECT_EQ(failureText(runTaskFailure(adapter.browseFolder("/"))), kNotFound)
            << missing.toStdString();
    }
    // A root that is a file is no folder either.
    EXPECT_EQ(runTask(adapterFor(root + "/top.mkv").testConnection()),
              ConnectionResult::failure("Directory does not exist"));
}

TEST_F(LocalAdapterTest, SubtitlesBesideAVideoAreFoundFromTheListing) {
    LocalAdapter adapter = adapterFor(root);
    const FolderPage page = runTask(adapter.browseFolder("/Show/Season 2"));
    // findMatchingSubtitles works on SourceItem, so the page is converted first. fromFile derives
    // the type again from the title, which is how the video is picked out below.
    std::vector<SourceItem> items;
    for (const MediaItem& item : page.items)
        items.push_back(SourceItem::fromFile(item.title, item.path.value_or(item.id)));
    const auto video = std::find_if(items.begin(), items.end(),
                                    [](const SourceItem& i) { return i.type == MediaType::video; });
    // Has to stop the test, because the iterator is dereferenced in the loop below.
    ASSERT_NE(video, items.end());
    QStringList found;
    for (const SourceItem& subtitle : FileSystemAdapterBase::findMatchingSubtitles(items, *video))
        found.append(subtitle.path);
    // A subtitle matches when its name continues the video's base name: "Show.S02E05" is followed
    // by ".en.srt" and ".zh.ass". Other.srt lies in the same folder but is left out.
    EXPECT_EQ(found, QStringList({"/Show/Season 2/Show.S02E05.en.srt",
                                  "/Show/Season 2/Show.S02E05.zh.ass"}));

    // The episode is parsed with its two folders' names.
    EXPECT_EQ(pageTitlesOf(page), QStringList({"Other.srt", "Show.S02E05.en.srt", "Show.S02E05.mkv",
                                           "Show.S02E05.zh.ass"}));
    // Index 2 rests on the order checked just above. "S02E05" in the name gives season 2 and
    // episode 5.
    const MediaItem& episode = page.items.at(2);
    EXPECT_EQ(episode.kind, MediaKind::episode);
    EXPECT_EQ(episode.seasonNumber, 2);
    EXPECT_EQ(episode.episodeNumber, 5);
}

TEST_F(LocalAdapterTest, PlaybackHandleIsThePlainFileUrl) {
    LocalAdapter adapter = adapterFor(root);
    MediaItem item;
    // The item's path is left unset, so the URL has to come from the id.
    item.id = "/Movies/Film 2.mkv";
    item.duration = std::chrono::seconds(3);
    const PlaybackHandle handle = runTask(adapter.getPlaybackHandle(item));
    EXPECT_EQ(handle.url, "file://" + root + "/Movies/Film%202.mkv");
    EXPECT_TRUE(handle.headers.isEmpty());
    // The duration is passed through from the item: 3 seconds are 3,000,000 microseconds.
    EXPECT_EQ(handle.totalDuration, std::chrono::microseconds(3'000'000));
    EXPECT_EQ(runTask(adapter.refresh()), RefreshResult{});
}

TEST_F(LocalAdapterTest, WithoutABookmarkTheNativeSideIsNeverAsked) {
    LocalAdapter adapter = adapterFor(root);
    runTask(adapter.testConnection());
    runTask(adapter.browseFolder("/"));
    runTask(adapter.dispose());
    // The handler notes each call that arrives, so an empty list covers the connection test, the
    // listing and dispose together.
    EXPECT_TRUE(methods.isEmpty());
}

TEST_F(LocalAdapterTest, AccessStartsOnceAndStopsOnceOnDispose) {
    LocalAdapter adapter = adapterFor(root, saveBookmark(root));
    // Drops the call made by saveBookmark, leaving just what the adapter itself asks for.
    methods.clear();
    runTask(adapter.browseFolder("/"));
    runTask(adapter.getPlaybackUrl("/top.mkv"));
    // Two operations but one start: access is opened by the first operation that needs it and then
    // stays open.
    EXPECT_EQ(methods, QStringList({"startAccessing"}));
    EXPECT_TRUE(plugin.accessedUrls().contains(root));

    // The second dispose must do nothing; another stop would no longer be matched by a start.
    runTask(adapter.dispose());
    runTask(adapter.dispose());
    EXPECT_EQ(methods, QStringList({"startAccessing", "stopAccessing"}));
    EXPECT_TRUE(plugin.accessedUrls().isEmpty());
    // A bookmark that is still current is not renewed, so the callback stays unused.
    EXPECT_TRUE(renewals.isEmpty());
}

TEST_F(LocalAdapterTest, AFailedStartIsLoggedAndTriedAgainWhileTheOperationGoesOn) {
    LocalAdapter adapter = adapterFor(root, QStringLiteral("not a bookmark"));
    // The bookmark cannot be opened, but the folder is readable without it, so the listing still
    // succeeds.
    EXPECT_EQ(pageTitlesOf(runTask(adapter.browseFolder("/Movies"))),
              QStringList({"Action", "Film 2.mkv"}));
    EXPECT_EQ(runTask(adapter.testConnection()), ConnectionResult::success());
    // A failed start is not remembered as done: the listing and the connection test each try
    // again, giving two calls here and two log lines below.
    EXPECT_EQ(methods, QStringList({"startAccessing", "startAccessing"}));
    EXPECT_EQ(debugLines
                  .filter("[LocalAdapter] Failed to start accessing bookmark: Missing or "
                          "invalid 'bookmarkData' argument")
                  .size(),
              2);
    runTask(adapter.dispose());
    // No start succeeded, so dispose has nothing to release.
    EXPECT_FALSE(methods.contains("stopAccessing"));
}

TEST_F(LocalAdapterTest, AStaleBookmarkIsRenewedOnceThroughTheCallback) {
    const QString bookmark = saveBookmark(root);
    // The same path now names another folder, so the bookmark resolves but is stale.
    ASSERT_TRUE(QDir().rename(root, temp.filePath("root-before")));
    temp.writeFile("root/new.mkv", "new");

    LocalAdapter adapter = adapterFor(root, bookmark);
    // The listing shows the folder now found at the path, not the renamed one that the bookmark
    // was saved for.
    EXPECT_EQ(pageTitlesOf(runTask(adapter.browseFolder("/"))), QStringList({"new.mkv"}));
    runTask(adapter.getPlaybackUrl("/new.mkv"));
    runTask(adapter.testConnection());
    // Three operations lead to one renewal, because access stays open after the first. The ASSERT
    // also protects the use of renewals[0] below.
    ASSERT_EQ(renewals.size(), 1);
    EXPECT_EQ(debugLines.filter("[LocalAdapter] Bookmark was stale, renewing...").size(), 1);

    // The renewed bookmark leads to the new folder and is no longer stale.
    const BookmarkAccessResult renewed =
        runTask(SecureBookmarkChannel::startAccessing(renewals[0]));
    EXPECT_TRUE(renewed.success);
    EXPECT_FALSE(renewed.isStale);
    EXPECT_EQ(renewed.path, std::optional<QString>(root));
}

TEST_F(LocalAdapterTest, ARenewalThatFailsDoesNotFailTheOperation) {
    const QString bookmark = saveBookmark(root);
    ASSERT_TRUE(QDir().rename(root, temp.filePath("root-before")));
    // Puts a new, empty folder at the old path: the bookmark becomes stale, and the connection
    // test still has a directory to find.
    temp.makeDir("root");
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is therefore stored in the task and appears when the task is awaited, instead of
    // leaving the call directly.
    LocalAdapter adapter(sourceFor(root, bookmark), [](QString) -> QCoro::Task<> {
        throw KestroError(QStringLiteral("database is closed"));
        co_return;
    });
    EXPECT_EQ(runTask(adapter.testConnection()), ConnectionResult::success());
    // The error is written to the log and goes no further, so the connection test above can still
    // succeed.
    EXPECT_EQ(
        debugLines.filter("[LocalAdapter] Failed to renew bookmark: database is closed").size(), 1);
}

TEST_F(LocalAdapterTest, TheRegistryMakesALocalAdapterWhoseRenewalUpdatesTheSource) {
    const QString bookmark = saveBookmark(root);
    ASSERT_TRUE(QDir().rename(root, temp.filePath("root-before")));
    temp.writeFile("root/new.mkv", "new");

    std::vector<MediaSource> updates;
    AdapterContext context;
    // Stands in for the code that stores a changed source. It keeps each source it is given and
    // ignores the credential status; updates is captured by reference and declared before the
    // adapter, so it outlives it.
    context.updateSource = [&updates](MediaSource source,
                                      std::optional<CredentialStatus>) -> QCoro::Task<> {
        updates.push_back(std::move(source));
        co_return;
    };
    SourceRegistry::instance().bootstrap();
    const std::shared_ptr<SourceAdapter> adapter =
        SourceRegistry::instance().createAdapter(sourceFor(root, bookmark), context);
    // The registry returns the base type, so the casts check both the concrete class and the two
    // interfaces that callers look for. local is a plain pointer that stays valid as long as
    // adapter holds the object.
    auto* local = dynamic_cast<LocalAdapter*>(adapter.get());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->root(), root);
    EXPECT_NE(dynamic_cast<FolderBrowsable*>(adapter.get()), nullptr);
    EXPECT_NE(dynamic_cast<Streamable*>(adapter.get()), nullptr);

    EXPECT_EQ(runTask(adapter->testConnection()), ConnectionResult::success());
    ASSERT_EQ(updates.size(), 1u);
    // The renewal arrives as a complete source: root path and id are unchanged and only the
    // bookmark data differs, so the update still refers to the same source.
    const LocalConfig stored = typedConfigOf<LocalConfig>(updates[0]);
    EXPECT_EQ(stored.rootPath, root);
    ASSERT_TRUE(stored.bookmarkData.has_value());
    EXPECT_NE(*stored.bookmarkData, bookmark);
    EXPECT_EQ(updates[0].id, "local-1");
    runTask(adapter->dispose());
}

} // namespace
} // namespace kestro
