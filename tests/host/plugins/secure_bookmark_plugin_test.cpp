/*
 * Tests the secure bookmark plug-in through its method channel, on real folders with the Linux
 * bookmarks and on a fake platform where failures and staleness must be forced. A typical test
 * saves a folder, passes the returned Base64 text to startAccessing and then compares the reply
 * with the set of folders the plug-in holds open. The fake shows what the plug-in asked of the
 * platform, which the replies alone do not tell.
 */
#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "channel_call.h"
#include "host/plugins/secure_bookmark_plugin.h"
#include "support/temp_dir.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

namespace kestro {
namespace {

using test::callChannel;
using test::ChannelReply;

const QString kChannel = QString::fromLatin1(SecureBookmarkPlugin::kChannelName);

QVariantMap args(const QString& key, const QVariant& value) {
    return {{key, value}};
}

// A bookmark service whose answers the test decides, counting what the plug-in asks of it.
struct FakeBookmarks final : BookmarkPlatform {
    // Kept outside the fake because the plug-in takes ownership of the fake, while the test still
    // has to read what was recorded.
    struct Log {
        int creates = 0;
        QStringList started;
        QStringList stopped;
    };
    explicit FakeBookmarks(Log& log) : log(log) {}

    BookmarkCreation createBookmark(const QString& path) override {
        ++log.creates;
        // A non-empty createError makes creation fail with that text, both for a save and for the
        // renewal of a stale bookmark.
        if (!createError.isEmpty())
            return {std::nullopt, createError};
        return {QByteArray("bookmark:") + path.toUtf8(), {}};
    }
    BookmarkResolution resolveBookmark(const QByteArray& data) override {
        // A bookmark of the fake is the prefix followed by the path, such as
        // "bookmark:/media/films". The prefix has nine characters, so mid(9) gives the path back
        // unchanged, including a slash at its end.
        if (!data.startsWith("bookmark:"))
            return {std::nullopt, false, QStringLiteral("bad data")};
        return {QString::fromUtf8(data.mid(9)), stale, {}};
    }
    bool startAccessing(const QString& path) override {
        // Recorded before the answer is given, so a refused start counts as asked.
        log.started.append(path);
        return accessStarts;
    }
    void stopAccessing(const QString& path) override { log.stopped.append(path); }

    Log& log;
    // These are read at each call, so a test can change them after the plug-in has been
    // registered.
    QString createError;
    bool stale = false;
    bool accessStarts = true;
};

class SecureBookmarkPluginTest : public ::testing::Test {
protected:
    // Registers the plug-in with the Linux bookmarks, or with a fake when one is given.
    SecureBookmarkPlugin& registerPlugin(std::unique_ptr<BookmarkPlatform> platform = nullptr) {
        PluginRegistrar& registrar = registry.registrarFor(QStringLiteral("SecureBookmarkPlugin"));
        if (platform) {
            SecureBookmarkPlugin::registerWith(registrar, std::move(platform));
        } else {
            SecureBookmarkPlugin::registerWith(registrar);
        }
        // A test may register more than once on the same registrar, so the plug-in just added is
        // the last one. The cast relies on this registrar holding nothing but SecureBookmarkPlugin
        // objects.
        return *static_cast<SecureBookmarkPlugin*>(registrar.plugin(registrar.pluginCount() - 1));
    }

    ChannelReply call(const QString& method, const QVariant& arguments = {}) {
        return callChannel(messenger, kChannel, method, arguments);
    }

    QString makeFolder(const QString& name) { return temp.makeDir(name); }
    QString makeFile(const QString& name) { return temp.writeFile(name, "x"); }

    // Returns the bookmark as Base64 text. A failed save is reported but does not stop the test,
    // which then goes on with whatever text the reply had.
    QString save(const QString& path) {
        const QVariantMap reply = call(QStringLiteral("saveBookmark"), args("path", path)).map();
        EXPECT_EQ(reply.value("success"), QVariant(true))
            << reply.value("error").toString().toStdString();
        return reply.value("bookmarkData").toString();
    }

    QVariantMap start(const QString& bookmark) {
        return call(QStringLiteral("startAccessing"), args("bookmarkData", bookmark)).map();
    }

    // Members are destroyed in reverse order: the registry goes before the messenger it refers to,
    // and the temporary folder goes last.
    test::TempDir temp;
    BinaryMessenger messenger;
    PluginRegistry registry{messenger, TextureRegistry::instance()};
};

TEST_F(SecureBookmarkPluginTest, MissingOrWrongArgumentsGetTheMethodsMissingArgumentAnswer) {
    registerPlugin();
    const QVariantMap missingPath{{"success", false}, {"error", "Missing 'path' argument"}};
    // Answers about a bookmark carry "isStale" even when the argument is bad; answers about a path
    // do not.
    const QVariantMap badBookmark{{"success", false},
                                  {"error", "Missing or invalid 'bookmarkData' argument"},
                                  {"isStale", false}};
    struct Case {
        const char* method;
        QVariant arguments;
        QVariantMap expected;
    };
    // The argument has to be a map with text under the right key. A bare string, a list, a number,
    // a boolean and a byte array are treated like a missing argument, even where the content would
    // be a good path.
    const Case cases[] = {
        {"saveBookmark", QVariant(), missingPath},
        {"saveBookmark", QVariantList{QStringLiteral("/tmp")}, missingPath},
        {"saveBookmark", QStringLiteral("/tmp"), missingPath},
        {"saveBookmark", QVariantMap{{"folder", "/tmp"}}, missingPath},
        {"saveBookmark", args("path", qint64(5)), missingPath},
        {"saveBookmark", args("path", QByteArray("/tmp")), missingPath},
        {"stopAccessing", QVariant(), missingPath},
        {"stopAccessing", QVariantList{}, missingPath},
        {"stopAccessing", args("path", true), missingPath},
        {"startAccessing", QVariant(), badBookmark},
        {"startAccessing", QStringLiteral("S1NCTQ=="), badBookmark},
        {"startAccessing", args("bookmarkData", QByteArray("KSBM")), badBookmark},
        {"startAccessing", args("bookmarkData", qint64(1)), badBookmark},
        // Base64 that is not strictly RFC 4648 with its fill characters.
        {"startAccessing", args("bookmarkData", "S1NC TQ=="), badBookmark},
        {"startAccessing", args("bookmarkData", "S1NCTQ==\n"), badBookmark},
        {"startAccessing", args("bookmarkData", "S1NC\nTQ=="), badBookmark},
        {"startAccessing", args("bookmarkData", " S1NCTQ=="), badBookmark},
        {"startAccessing", args("bookmarkData", "S1NCTQ"), badBookmark},
        {"startAccessing", args("bookmarkData", "S1NCT==="), badBookmark},
        {"startAccessing", args("bookmarkData", "S1=CTQ=="), badBookmark},
        {"startAccessing", args("bookmarkData", "S1NC-Q=="), badBookmark},
        {"startAccessing", args("bookmarkData", "S1NCTé=="), badBookmark},
    };
    for (const Case& c : cases) {
        const ChannelReply reply = call(QString::fromLatin1(c.method), c.arguments);
        // Bad arguments come back as an ordinary value with "success" false, not as a channel
        // error. The assertion stops here because the map of another kind of answer would be
        // empty.
        ASSERT_EQ(reply.kind, ChannelReply::Kind::value) << c.method;
        EXPECT_EQ(reply.map(), c.expected)
            << c.method << " " << c.arguments.toString().toStdString();
    }
    // Stopping everything succeeds with nothing open, and its argument is ignored.
    EXPECT_EQ(call(QStringLiteral("stopAllAccessing")).map(), QVariantMap({{"success", true}}));
    EXPECT_EQ(call(QStringLiteral("stopAllAccessing"), QStringLiteral("ignored")).map(),
              QVariantMap({{"success", true}}));
}

TEST_F(SecureBookmarkPluginTest, OtherMethodNamesAreNotImplemented) {
    registerPlugin();
    // The names differ from real ones by case or by a trailing space, or are unknown altogether.
    // The argument would suit a real method, so the name alone decides.
    for (const char* method : {"SaveBookmark", "startaccessing", "stopAccessing ", "resolve", ""}) {
        EXPECT_EQ(call(QString::fromLatin1(method), args("path", "/tmp")).kind,
                  ChannelReply::Kind::notImplemented)
            << method;
    }
}

TEST_F(SecureBookmarkPluginTest, SavedBookmarkOpensTheFolderAndStopMatchesOnlyTheSameUrl) {
    SecureBookmarkPlugin& plugin = registerPlugin();
    const QString folder = makeFolder(QStringLiteral("Movies and Shows"));
    // Saved with a trailing slash, yet the path comes back without it below.
    const QString bookmark = save(folder + "/");
    EXPECT_TRUE(plugin.accessedUrls().isEmpty()) << "saving starts no access";

    EXPECT_EQ(start(bookmark),
              QVariantMap({{"success", true}, {"path", folder}, {"isStale", false}}));
    EXPECT_EQ(plugin.accessedUrls(), QSet<QString>{folder});

    // A symbolic link reaches the same folder by another URL and stops nothing.
    const QString link = temp.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder, link));
    EXPECT_EQ(call(QStringLiteral("stopAccessing"), args("path", link)).map(),
              QVariantMap({{"success", true}}));
    // The stop reported success without matching anything, so only the set shows that the folder
    // is still open.
    EXPECT_EQ(plugin.accessedUrls(), QSet<QString>{folder});

    // The directory URL of "…/" equals the resolved one.
    EXPECT_EQ(call(QStringLiteral("stopAccessing"), args("path", folder + "/")).map(),
              QVariantMap({{"success", true}}));
    EXPECT_TRUE(plugin.accessedUrls().isEmpty());
    EXPECT_EQ(call(QStringLiteral("stopAccessing"), args("path", folder)).map(),
              QVariantMap({{"success", true}}))
        << "stopping twice succeeds";
}

TEST_F(SecureBookmarkPluginTest, SaveFailsForWhatIsNotAFolder) {
    registerPlugin();
    const QString file = makeFile(QStringLiteral("clip.mkv"));
    struct Case {
        QString path;
        QString error;
    };
    // The two reasons must stay distinct: a missing entry is "No such file or directory", while a
    // regular file, or a path leading through one, is "Not a directory".
    const Case cases[] = {
        {temp.filePath(QStringLiteral("gone")),
         "Failed to create bookmark: No such file or directory"},
        {file, "Failed to create bookmark: Not a directory"},
        {file + "/below", "Failed to create bookmark: Not a directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(QStringLiteral("saveBookmark"), args("path", c.path)).map(),
                  QVariantMap({{"success", false}, {"error", c.error}}))
            << c.path.toStdString();
    }
}

TEST_F(SecureBookmarkPluginTest, BookmarkOfARemovedFolderDoesNotResolve) {
    SecureBookmarkPlugin& plugin = registerPlugin();
    const QString folder = makeFolder(QStringLiteral("removed"));
    const QString bookmark = save(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());

    EXPECT_EQ(start(bookmark),
              QVariantMap({{"success", false},
                           {"error", "Failed to resolve bookmark: No such file or directory"},
                           {"isStale", false}}));

    // The folder's place taken by a regular file.
    makeFile(QStringLiteral("removed"));
    // The bookmark needs a folder at its path; the name existing again is not enough.
    EXPECT_EQ(start(bookmark).value("error"),
              QVariant("Failed to resolve bookmark: Not a directory"));
    EXPECT_TRUE(plugin.accessedUrls().isEmpty());
}

TEST_F(SecureBookmarkPluginTest, MalformedBookmarkDataDoesNotResolve) {
    registerPlugin();
    const QString file = makeFile(QStringLiteral("file"));
    const QByteArray good = PathBookmarks::encode(1, 2, QStringLiteral("/tmp"));
    QByteArray wrongVersion = good;
    // Changes a single byte of good data, so nothing else can be the reason for the refusal.
    wrongVersion[4] = 2;
    // Cutting at 21 bytes gives one case with nothing after the cut and one with bytes there that
    // are not valid UTF-8. The appended pair is built with its length because a plain C string
    // would end at the zero byte.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a bookmark at all, but valid Base64"),
        good.left(21),
        wrongVersion,
        PathBookmarks::encode(1, 2, QStringLiteral("relative/folder")),
        good + QByteArray("\0x", 2),
        good.left(21) + QByteArray("/\xff\xfe"),
        // A folder path that runs through a regular file.
        PathBookmarks::encode(1, 2, file + "/below"),
    };
    for (const QByteArray& data : cases) {
        // Encoding the data here makes the argument valid Base64, so each case passes the argument
        // check and fails in resolving instead.
        const QVariantMap reply = start(QString::fromLatin1(data.toBase64()));
        EXPECT_EQ(reply.value("success"), QVariant(false)) << data.toStdString();
        // Just the start of the message is compared, because the reason after it depends on the
        // case.
        EXPECT_TRUE(reply.value("error").toString().startsWith("Failed to resolve bookmark: "))
            << reply.value("error").toString().toStdString();
        EXPECT_EQ(reply.value("isStale"), QVariant(false));
    }
}

TEST_F(SecureBookmarkPluginTest, FolderReplacedAtItsPathIsStaleAndRenewed) {
    SecureBookmarkPlugin& plugin = registerPlugin();
    const QString folder = makeFolder(QStringLiteral("library"));
    const QString bookmark = save(folder);
    // Keep the old folder's inode in use so the new one cannot reuse it.
    const QString keptOld = temp.filePath(QStringLiteral("library-old"));
    ASSERT_TRUE(QDir().rename(folder, keptOld));
    // Same path, different folder: the bookmark still resolves, but it has to be reported as
    // stale.
    makeFolder(QStringLiteral("library"));

    const QVariantMap reply = start(bookmark);
    EXPECT_EQ(reply.value("success"), QVariant(true));
    EXPECT_EQ(reply.value("path"), QVariant(folder));
    EXPECT_EQ(reply.value("isStale"), QVariant(true));
    const QString renewed = reply.value("newBookmarkData").toString();
    ASSERT_FALSE(renewed.isEmpty());
    EXPECT_NE(renewed, bookmark);
    EXPECT_EQ(plugin.accessedUrls(), QSet<QString>{folder});

    // The whole map is compared, so a renewed bookmark must neither be stale nor bring another
    // "newBookmarkData".
    EXPECT_EQ(start(renewed),
              QVariantMap({{"success", true}, {"path", folder}, {"isStale", false}}));
}

TEST_F(SecureBookmarkPluginTest, LinuxAccessNeedsASearchableFolder) {
    // Calls the Linux bookmarks directly, without plug-in or channel. A folder that exists can be
    // opened; a path below a regular file and a missing one cannot.
    PathBookmarks bookmarks;
    const QString folder = makeFolder(QStringLiteral("ok"));
    EXPECT_TRUE(bookmarks.startAccessing(folder));
    EXPECT_FALSE(bookmarks.startAccessing(makeFile(QStringLiteral("plain")) + "/below"));
    EXPECT_FALSE(bookmarks.startAccessing(temp.filePath(QStringLiteral("missing"))));
}

TEST_F(SecureBookmarkPluginTest, FailedAccessAnswersAndRemembersNothing) {
    struct Case {
        bool stale;
        QString createError; // for the renewal of a stale bookmark
        bool accessStarts;
        QVariantMap expected;
        // How often the platform must have been asked to start access, which shows where the
        // plug-in gave up.
        int startsAsked;
    };
    // The second row expects no start at all, because a stale bookmark is renewed before access
    // begins and a failed renewal ends the call. The third gets past the renewal and is refused
    // access, which has its own message and still returns no new bookmark.
    const Case cases[] = {
        {false,
         {},
         false,
         {{"success", false},
          {"error", "Failed to start accessing security-scoped resource"},
          {"isStale", false}},
         1},
        {true,
         "disk is read-only",
         true,
         {{"success", false},
          {"error", "Bookmark is stale and cannot be renewed: disk is read-only"},
          {"isStale", true}},
         0},
        {true,
         {},
         false,
         {{"success", false}, {"error", "Failed to access stale resource"}, {"isStale", true}},
         1},
    };
    for (const Case& c : cases) {
        FakeBookmarks::Log log;
        auto fake = std::make_unique<FakeBookmarks>(log);
        fake->stale = c.stale;
        fake->accessStarts = c.accessStarts;
        // Taken before the move, since the plug-in owns the fake afterwards and the test still has
        // to change it.
        FakeBookmarks* platform = fake.get();
        SecureBookmarkPlugin& plugin = registerPlugin(std::move(fake));
        const QString bookmark = save(QStringLiteral("/media/films"));
        // Set after saving, because save() creates its bookmark through the same function and
        // would fail too.
        platform->createError = c.createError;

        EXPECT_EQ(start(bookmark), c.expected);
        EXPECT_EQ(log.started.size(), c.startsAsked);
        // A failed start must leave no entry, or a later stop would end an access that never
        // began.
        EXPECT_TRUE(plugin.accessedUrls().isEmpty());
    }
}

TEST_F(SecureBookmarkPluginTest, SetRecordsAFolderOnceAndStopAllStopsEachOnce) {
    FakeBookmarks::Log log;
    SecureBookmarkPlugin& plugin = registerPlugin(std::make_unique<FakeBookmarks>(log));
    const QString films = save(QStringLiteral("/media/films"));
    const QString music = save(QStringLiteral("/media/music"));
    EXPECT_TRUE(log.started.isEmpty()) << "saving starts no access";

    // Two starts of one folder open the platform twice but record one entry.
    start(films);
    start(films);
    EXPECT_EQ(log.started.size(), 2);
    // One stop is enough after two starts: the set has no count per folder, so the platform hears
    // a single stop and the entry is gone.
    call(QStringLiteral("stopAccessing"), args("path", "/media/films"));
    EXPECT_TRUE(plugin.accessedUrls().isEmpty());
    EXPECT_EQ(log.stopped, QStringList{"/media/films"});

    // Unknown folders are not stopped.
    call(QStringLiteral("stopAccessing"), args("path", "/media/other"));
    EXPECT_EQ(log.stopped.size(), 1);

    start(films);
    start(music);
    // Drops the earlier stop so that the list holds just what stopAllAccessing causes.
    log.stopped.clear();
    EXPECT_EQ(call(QStringLiteral("stopAllAccessing")).map(), QVariantMap({{"success", true}}));
    // The set has no fixed order, so the stops are sorted before they are compared.
    log.stopped.sort();
    EXPECT_EQ(log.stopped, (QStringList{"/media/films", "/media/music"}));
    EXPECT_TRUE(plugin.accessedUrls().isEmpty());
    call(QStringLiteral("stopAllAccessing"));
    // Still the two from before: the first call emptied the set, so the second had nothing to
    // stop.
    EXPECT_EQ(log.stopped.size(), 2);
}

TEST_F(SecureBookmarkPluginTest, StaleBookmarkRenewsWithTheResolvedFolder) {
    FakeBookmarks::Log log;
    auto fake = std::make_unique<FakeBookmarks>(log);
    fake->stale = true;
    registerPlugin(std::move(fake));
    // The fake keeps the trailing slash and resolves to "/media/films/". The reply and the new
    // bookmark both have "/media/films", so the renewal uses the path as the plug-in reports it,
    // not the text stored in the old bookmark.
    const QString bookmark = save(QStringLiteral("/media/films/"));
    const QVariantMap reply = start(bookmark);
    EXPECT_EQ(reply,
              QVariantMap({{"success", true},
                           {"path", "/media/films"},
                           {"isStale", true},
                           {"newBookmarkData",
                            QString::fromLatin1(QByteArray("bookmark:/media/films").toBase64())}}));
}

} // namespace
} // namespace kestro
