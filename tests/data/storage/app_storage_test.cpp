/*
 * Runs the `AppStorage` calls against a temporary folder and checks which folders they name,
 * create, close to other users or delete. The fixture points the XDG variables into that folder
 * and installs an `AppStorageResolution` whose wait returns at once; a test that needs a failing
 * or slow path service also replaces its lookup, and the others use the real one. Lookup counts
 * and recorded waits then show how retries, sharing and caching behave. Environment and umask
 * belong to the whole process, so the tests put both back and must not run in parallel threads.
 */
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "core/storage/app_storage.h"
#include "core/storage/bundled_subtitle_fonts.h"
#include "data/database/app_database.h"
#include "toolkit/method_channel.h"
#include "toolkit/state/scoped_instance.h"

#include "support/qstring_printing.h"
#include "support/run_task.h"

using namespace kestro;
using namespace std::chrono_literals;

namespace {

// Puts XDG_DATA_HOME and XDG_CACHE_HOME into a temporary folder, records the retry waits
// instead of sleeping, and restores everything afterwards.
class AppStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        savedData = qgetenv("XDG_DATA_HOME");
        savedCache = qgetenv("XDG_CACHE_HOME");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(temp.filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(temp.filePath("cache")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.filePath("config")));
        // With a runtime folder set, `privateTempDirectory` could choose the one of the real
        // session. Tests that want one set it themselves.
        qunsetenv("XDG_RUNTIME_DIR");
        // The delay is noted when the wait is requested, and the returned task is already
        // finished, so a full run of retries takes no real time and `waits` holds the exact
        // sequence.
        resolution_->wait = [this](std::chrono::milliseconds delay) {
            waits.push_back(delay);
            return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
        };
    }

    void TearDown() override {
        restore("XDG_DATA_HOME", savedData);
        restore("XDG_CACHE_HOME", savedCache);
        restore("XDG_RUNTIME_DIR", savedRuntime);
        restore("XDG_CONFIG_HOME", savedConfig);
    }

    // A null value means the variable was not set, which differs from set but empty. Testing for
    // null and not for empty restores both states exactly.
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // The application's folder name comes below the XDG root, so these are the paths the real
    // lookup gives and also the ones handed to scripted lookups.
    QString dataDir() const { return temp.filePath("data/Kestro"); }
    QString cacheDir() const { return temp.filePath("cache/Kestro"); }

    // Runs a task that has to fail and returns its exception by value for inspection. Success
    // throws a logic_error, and an exception of another type passes through the catch; either way
    // the test fails.
    template <typename T> static AppStorageException storageFailureOf(QCoro::Task<T> task) {
        auto error = test::runTaskFailure(std::move(task));
        if (!error)
            throw std::logic_error("the call did not fail");
        try {
            std::rethrow_exception(error);
        } catch (const AppStorageException& failure) {
            return failure;
        }
        // The rethrow above always leaves the block; this line ends the function on a path the
        // compiler cannot rule out.
        throw std::logic_error("unreachable");
    }

    QTemporaryDir temp;
    QByteArray savedData, savedCache, savedRuntime, savedConfig;
    std::vector<std::chrono::milliseconds> waits;
    // Declared last and so destroyed first, while the `waits` vector that its wait function writes
    // to still exists. Each test has its own fixture object and starts with a new resolution.
    ScopedInstance<AppStorageResolution> resolution_{AppStorageResolution{}};
};

// A path service that fails a given number of times before it answers; it counts the
// documents lookups and can hold each answer for a while, as a slow platform would.
struct ScriptedLookup {
    // Counts down on documents lookups only; the cache lookup neither fails nor is counted.
    int failuresLeft = 0;
    QString documents;
    QString cache;
    bool slow = false;
    int documentsLookups = 0;
};

// Turns the script into a lookup function. The shared pointer lets the test read the counters and
// change the answers after installing it.
AppStorageResolution::PathLookup install(std::shared_ptr<ScriptedLookup> script) {
    return [script](QStandardPaths::StandardLocation location) {
        // The coroutine takes the script as a parameter instead of capturing it. Parameters are
        // copied into the coroutine's frame, while captures stay in the lambda object, a temporary
        // that is gone by the time the sleep resumes.
        return [](std::shared_ptr<ScriptedLookup> s,
                  QStandardPaths::StandardLocation where) -> QCoro::Task<QString> {
            if (where == QStandardPaths::CacheLocation)
                co_return QString(s->cache);
            // The number goes into the error text, so a test can tell which attempt's error was
            // reported in the end.
            const int attempt = ++s->documentsLookups;
            if (s->slow)
                co_await QCoro::sleepFor(20ms);
            if (s->failuresLeft > 0) {
                --s->failuresLeft;
                throw std::runtime_error("path service busy, attempt " + std::to_string(attempt));
            }
            co_return QString(s->documents);
        }(script, location);
    };
}

TEST_F(AppStorageTest, ConcurrentFirstCallersShareOneLookup) {
    auto script = std::make_shared<ScriptedLookup>();
    script->documents = dataDir(); // not created yet: a cached answer would not be kept
    script->cache = cacheDir();
    script->slow = true;
    resolution_->lookup = install(script);

    // QCoro tasks start when they are created, so the first call is already inside the slow lookup
    // when the second one arrives. Without the 20 ms pause the first could finish before the
    // second begins, and nothing would be shared.
    auto first = AppStorage::cacheRoot();
    auto second = AppStorage::userDocumentsDirectory();
    EXPECT_EQ(test::runTask(std::move(first)), cacheDir());
    EXPECT_EQ(test::runTask(std::move(second)), dataDir());
    // The documents folder does not exist, so a finished answer would have been looked up again. A
    // count of one therefore shows that the second caller joined the running lookup.
    EXPECT_EQ(script->documentsLookups, 1);
}

TEST_F(AppStorageTest, CachedRootsAreKeptUntilTheDocumentsFolderDisappears) {
    auto script = std::make_shared<ScriptedLookup>();
    script->documents = dataDir();
    script->cache = cacheDir();
    resolution_->lookup = install(script);
    // The folder has to exist, since a kept answer is used only as long as its documents folder is
    // there.
    ASSERT_TRUE(QDir().mkpath(dataDir()));

    test::runTask(AppStorage::userDocumentsDirectory());
    test::runTask(AppStorage::logsDirectory());
    EXPECT_EQ(script->documentsLookups, 1);

    // Deleting the folder invalidates the kept answer, so the next call asks the path service once
    // more and the count goes from 1 to 2.
    ASSERT_TRUE(QDir(dataDir()).removeRecursively());
    test::runTask(AppStorage::userDocumentsDirectory());
    EXPECT_EQ(script->documentsLookups, 2);
}

TEST_F(AppStorageTest, ResolutionSucceedsOnTheThirdAttemptAfterBothWaits) {
    auto script = std::make_shared<ScriptedLookup>();
    script->failuresLeft = 2;
    script->documents = dataDir();
    script->cache = cacheDir();
    resolution_->lookup = install(script);

    EXPECT_EQ(test::runTask(AppStorage::userDocumentsDirectory()), dataDir());
    EXPECT_EQ(script->documentsLookups, 3);
    // One wait follows each failed attempt except the last: fail, 100 ms, fail, 400 ms, answer.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{100ms, 400ms}));
}

TEST_F(AppStorageTest, ThreeFailedAttemptsReportTheLastErrorAndTheNextCallStartsAfresh) {
    auto script = std::make_shared<ScriptedLookup>();
    script->failuresLeft = 3;
    script->documents = dataDir();
    script->cache = cacheDir();
    resolution_->lookup = install(script);

    const auto failure = storageFailureOf(AppStorage::userDocumentsDirectory());
    // The message carries the number of attempts and the text of the third error; the first two
    // errors are not reported.
    EXPECT_EQ(failure.kind, AppStorageFailure::directoriesUnavailable);
    EXPECT_EQ(failure.errorMessage,
              "could not resolve the app directories (3 attempts): path service busy, attempt 3");
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{100ms, 400ms}));

    // Nothing was cached: the now healthy path service is asked again.
    EXPECT_EQ(test::runTask(AppStorage::userDocumentsDirectory()), dataDir());
    // Three failed lookups and one successful one. A remembered failure would have left the count
    // at 3.
    EXPECT_EQ(script->documentsLookups, 4);
}

TEST_F(AppStorageTest, AMissingPathServiceFailsAtOnce) {
    auto lookups = std::make_shared<int>(0);
    // A missing plugin is a lasting condition, so it is told apart from a busy service: one
    // lookup, no waits, and a message of its own.
    resolution_->lookup = [lookups](QStandardPaths::StandardLocation) {
        ++*lookups;
        return QCoro::Task<QString>([]() -> QCoro::Task<QString> {
            throw MissingPluginException(QStringLiteral("paths"), QStringLiteral("documents"));
            // Never reached, but it makes the lambda a coroutine. The exception is then stored in
            // the task and appears when the task is awaited; without this line it would be thrown
            // by the call to the lookup itself.
            co_return QString();
        }());
    };

    const auto failure = storageFailureOf(AppStorage::cacheRoot());
    EXPECT_EQ(failure.kind, AppStorageFailure::directoriesUnavailable);
    EXPECT_TRUE(failure.errorMessage.startsWith("the path service is not available: "))
        << failure.errorMessage.toStdString();
    EXPECT_TRUE(failure.errorMessage.contains("No implementation found"));
    EXPECT_EQ(*lookups, 1);
    EXPECT_TRUE(waits.empty());
}

TEST_F(AppStorageTest, LayoutCheckRefusesEmptyAndRelativeRootsAfterThreeAttempts) {
    struct Case {
        QString documents;
        QString cache;
        QString message;
    };
    const QString absolute = temp.filePath("abs");
    const std::vector<Case> cases = {
        {"rel/Kestro", absolute, R"(not an absolute path: "rel/Kestro")"},
        {"", absolute, R"(not an absolute path: "")"},
        {absolute, "cache/Kestro", R"(not an absolute path: "cache/Kestro")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // All cases share one fixture, so the waits of the previous case have to go. The script is
        // new for each case and counts from zero.
        waits.clear();
        auto script = std::make_shared<ScriptedLookup>();
        script->documents = c.documents;
        script->cache = c.cache;
        resolution_->lookup = install(script);

        const auto failure = storageFailureOf(AppStorage::userDocumentsDirectory());
        EXPECT_EQ(failure.kind, AppStorageFailure::unexpectedDirectories);
        EXPECT_EQ(failure.errorMessage, c.message);
        EXPECT_EQ(failure.toString(), "AppStorageException(unexpectedDirectories): " + c.message);
        // A wrong answer is retried just like a thrown error, three lookups with two waits. Since
        // the failure is not kept, the next case needs no new resolution.
        EXPECT_EQ(script->documentsLookups, 3);
        EXPECT_EQ(waits.size(), 2u);
    }
}

// The real platform lookup under the user's own XDG settings.
TEST_F(AppStorageTest, DatabaseLocationFailureKindsFromTheEnvironment) {
    // A regular file in the middle of a path makes creating a folder below it impossible, whatever
    // rights the user running the test has.
    QFile regular(temp.filePath("plain-file"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();

    struct Case {
        const char* name;
        QByteArray dataHome;
        std::optional<AppStorageFailure> kind;
        QString messagePrefix;
    };
    // The second path is absolute and passes the layout check, so it fails only when the folder is
    // created, as `unexpectedError`. The relative one is refused earlier, as
    // `unexpectedDirectories`.
    const std::vector<Case> cases = {
        {"healthy", QFile::encodeName(temp.filePath("data")), std::nullopt, {}},
        {"below a regular file", QFile::encodeName(temp.filePath("plain-file/x")),
         AppStorageFailure::unexpectedError,
         "could not create the database directory: " + temp.filePath("plain-file/x/Kestro")},
        {"relative", "relative/data", AppStorageFailure::unexpectedDirectories,
         R"(not an absolute path: "relative/data/Kestro")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's resolution for one case. The answer kept from the case before would
        // otherwise hide the changed variable. Only the wait is replaced, so the real lookup runs
        // and its retries cost no time.
        ScopedInstance<AppStorageResolution> fresh{AppStorageResolution{
            .wait = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }}};
        qputenv("XDG_DATA_HOME", c.dataHome);

        const auto failure =
            test::runTask(AppStorage::databaseLocationFailure(AppDatabase::kSchemaVersion));
        // Asserted, because the lines below read both optionals and may do so only when both hold
        // a value.
        ASSERT_EQ(failure.has_value(), c.kind.has_value())
            << (failure ? failure->toString().toStdString() : "");
        if (!failure)
            continue;
        EXPECT_EQ(failure->kind, *c.kind);
        EXPECT_TRUE(failure->errorMessage.startsWith(c.messagePrefix))
            << failure->errorMessage.toStdString();
        // The retry and the new-library action ask the same question again.
        EXPECT_EQ(test::runTask(AppStorage::retryDecision(AppDatabase::kSchemaVersion)), failure);
        EXPECT_EQ(test::runTask(AppStorage::startNewLibrary(AppDatabase::kSchemaVersion)), failure);
    }
}

TEST_F(AppStorageTest, TheDatabaseDirectoryIsCreatedOnEveryCall) {
    const QString file = test::runTask(AppStorage::databaseFile());
    EXPECT_EQ(file, dataDir() + "/kestro.db");
    EXPECT_TRUE(QFileInfo(dataDir()).isDir());
    // Asking for the file makes its folder but not the file, so the existence of the file still
    // tells whether there is a database.
    EXPECT_FALSE(QFileInfo::exists(file));

    ASSERT_TRUE(QDir(dataDir()).removeRecursively());
    // The folder was deleted after it had been created once, so the check has to create it again
    // and not rely on the earlier call.
    EXPECT_FALSE(test::runTask(AppStorage::databaseLocationFailure(AppDatabase::kSchemaVersion))
                     .has_value());
    EXPECT_TRUE(QFileInfo(dataDir()).isDir());
}

TEST_F(AppStorageTest, DirectoriesOnLinux) {
    EXPECT_EQ(test::runTask(AppStorage::userDocumentsDirectory()), dataDir());
    EXPECT_EQ(test::runTask(AppStorage::cacheRoot()), cacheDir());
    EXPECT_EQ(AppStorage::platformCacheDirectory(), cacheDir());
    EXPECT_EQ(test::runTask(AppStorage::logsDirectory()), dataDir() + "/logs");
    EXPECT_EQ(AppStorage::logExportsDirectory(), cacheDir() + "/log_exports");
    // Naming these two folders does not create them; whoever writes there has to do that first.
    EXPECT_FALSE(QFileInfo::exists(dataDir() + "/logs"));
    EXPECT_FALSE(QFileInfo::exists(cacheDir() + "/log_exports"));
    EXPECT_TRUE(test::runTask(AppStorage::databaseConflictCopies()).isEmpty());
    EXPECT_TRUE(test::runTask(AppStorage::ensureMigrated()).isNoOp());
}

TEST_F(AppStorageTest, TheLocationCheckMakesTheAppFoldersAndTheirFilesPrivate) {
    // An ASSERT inside a lambda leaves only the lambda and requires it to return void. The test
    // itself would go on after a failed setup step.
    auto write = [](const QString& path, QFileDevice::Permissions permissions) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A zero-length database is a new one.
        if (!path.endsWith(".db"))
            file.write("x");
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    };
    // Uses lstat so that a link is reported as itself and not as its target. A value is returned
    // here, so the check has to be an EXPECT.
    auto modeOf = [](const QString& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return unsigned(info.st_mode & 0777);
    };
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther;
    const QString configDir = temp.filePath("config/Kestro");
    const QString outside = temp.filePath("outside/shared.txt");
    // Fixes the starting modes whatever the caller's umask is: folders are created with 0777 less
    // 022, which is 0755. The umask applies to the whole process and is put back right after the
    // setup.
    const mode_t previous = ::umask(022);
    write(dataDir() + "/kestro.db", open);
    write(dataDir() + "/logs/kestro.log", open);
    write(cacheDir() + "/images/a.jpg", open);
    write(configDir + "/preferences.json", open);
    // Starts as 0440 and is expected as 0400. The check removes the rights of group and others but
    // must not give the owner a right the file did not have.
    write(dataDir() + "/read-only", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    write(outside, open);
    ::umask(previous);
    // Links are left as they are, and what they point to too.
    ASSERT_TRUE(QFile::link(outside, dataDir() + "/link-to-file"));
    ASSERT_TRUE(QFile::link(temp.filePath("outside"), cacheDir() + "/link-to-folder"));

    EXPECT_FALSE(test::runTask(AppStorage::databaseLocationFailure(AppDatabase::kSchemaVersion))
                     .has_value());
    for (const QString& folder :
         {dataDir(), dataDir() + "/logs", cacheDir(), cacheDir() + "/images", configDir}) {
        // Covers the roots and the folders inside them, so the walk has to descend. The
        // configuration folder is included although the call asks about the database.
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    }
    for (const QString& file : {dataDir() + "/kestro.db", dataDir() + "/logs/kestro.log",
                                cacheDir() + "/images/a.jpg", configDir + "/preferences.json"}) {
        EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
    }
    EXPECT_EQ(modeOf(dataDir() + "/read-only"), 0400u);
    // The file is also reachable through links in both app folders. Following either one would
    // have turned 0644 into 0600, or the folder's 0755 into 0700.
    EXPECT_EQ(modeOf(outside), 0644u);
    EXPECT_EQ(modeOf(temp.filePath("outside")), 0755u);
}

// The engine folder in the cache holds hard links to the installed subtitle fonts: making the
// cache private must leave those files, which belong to the installation, as they are.
TEST_F(AppStorageTest, TheLocationCheckLeavesFilesLinkedFromOutsideAsTheyAre) {
    // Maps file names to modes, so one comparison covers both the set of files and their rights.
    // The mask 07777 includes the setuid, setgid and sticky bits.
    auto modesIn = [](const QString& folder) {
        std::map<QString, unsigned> modes;
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            struct stat info {};
            EXPECT_EQ(::lstat(QFile::encodeName(file.filePath()).constData(), &info), 0);
            modes[file.fileName()] = unsigned(info.st_mode & 07777);
        }
        return modes;
    };
    const QString bundled = bundledSubtitleFontsDirectory();
    const auto before = modesIn(bundled);
    // An empty map would equal itself later and the test would prove nothing, so the bundled
    // folder must have files.
    ASSERT_FALSE(before.empty()) << bundled.toStdString();
    const QString engine = cacheDir() + "/engine_config";
    ASSERT_EQ(mirrorBundledSubtitleFonts(engine, bundled), std::nullopt);
    // One of ours with a second name elsewhere is left too.
    const QString shared = temp.filePath("outside/shared.txt");
    ASSERT_TRUE(QDir().mkpath(temp.filePath("outside")));
    ASSERT_TRUE(QDir().mkpath(dataDir()));
    QFile file(shared);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Both names now refer to one file with one mode, so a chmod through the name in the data
    // folder would change the file outside as well.
    ASSERT_EQ(::link(QFile::encodeName(shared).constData(),
                     QFile::encodeName(dataDir() + "/shared.txt").constData()),
              0);

    EXPECT_FALSE(test::runTask(AppStorage::databaseLocationFailure(AppDatabase::kSchemaVersion))
                     .has_value());
    // Compared with the state before the mirroring, so neither the linking nor the location check
    // may change a mode.
    EXPECT_EQ(modesIn(bundled), before);
    EXPECT_EQ(modesIn(engine + "/fonts"), before);
    EXPECT_EQ(modesIn(temp.filePath("outside")), (std::map<QString, unsigned>{{"shared.txt", 0644u}}));
}

TEST_F(AppStorageTest, TheDatabaseFolderIsCreatedPrivate) {
    // Under this umask an ordinary mkdir gives 0755. Finding 0700 shows that the mode is set by
    // the call itself and does not depend on the user's umask.
    const mode_t previous = ::umask(022);
    const QString directory = test::runTask(AppStorage::databaseDirectory());
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(directory).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(AppStorageMigrationReportTest, Describe) {
    struct Case {
        AppStorageMigrationReport report;
        QString text;
    };
    // The four lists are, in order, files set aside, expired copies deleted, caches moved and free
    // notes. An empty list leaves out its label as well; names are joined by commas, while each
    // note stands as a part of its own.
    const std::vector<Case> cases = {
        {{}, "nothing to do"},
        {{{}, {}, {"a", "b"}, {"n"}}, "caches moved: a, b; n"},
        {{{"s1", "s2"}, {"e"}, {"c"}, {"n1", "n2"}},
         "stray database files set aside: s1, s2; expired set-aside copies deleted: e; "
         "caches moved: c; n1; n2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.report.describe(), c.text);
        EXPECT_EQ(c.report.isNoOp(), c.text == "nothing to do");
    }
}

TEST_F(AppStorageTest, LegacyCacheCleanUp) {
    const QString outside = temp.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile keep(outside + "/keep.bin");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();

    ASSERT_TRUE(QDir().mkpath(cacheDir() + "/ffmpeg_thumb_temp/nested"));
    QFile inner(cacheDir() + "/ffmpeg_thumb_temp/nested/frame.jpg");
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();
    // Not a legacy name, so it has to survive the clean-up next to a folder that is removed.
    ASSERT_TRUE(QDir().mkpath(cacheDir() + "/thumbnails"));

    // The result lists the names that were removed, so a second run with nothing left returns an
    // empty list.
    EXPECT_EQ(test::runTask(AppStorage::deleteLegacyCaches()), QStringList{"ffmpeg_thumb_temp"});
    EXPECT_FALSE(QFileInfo::exists(cacheDir() + "/ffmpeg_thumb_temp"));
    EXPECT_TRUE(QFileInfo(cacheDir() + "/thumbnails").isDir());

    // A link under a legacy name goes, but what it points at stays.
    ASSERT_TRUE(QFile::link(outside, cacheDir() + "/transcode_cache"));
    ASSERT_TRUE(QDir().mkpath(cacheDir() + "/ffmpeg_thumb_temp"));
    EXPECT_EQ(test::runTask(AppStorage::deleteLegacyCaches()),
              (QStringList{"transcode_cache", "ffmpeg_thumb_temp"}));
    // Asks about the entry itself, since `exists` would follow the link and answer for the target.
    EXPECT_FALSE(QFileInfo(cacheDir() + "/transcode_cache").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.bin"));

    EXPECT_TRUE(test::runTask(AppStorage::deleteLegacyCaches()).isEmpty());
}

TEST_F(AppStorageTest, LegacyCacheCleanUpNeverThrows) {
    // The same failure makes `cacheRoot` throw. Here it becomes an empty list, so the clean-up can
    // run where nobody handles an error.
    resolution_->lookup = [](QStandardPaths::StandardLocation) {
        return QCoro::Task<QString>([]() -> QCoro::Task<QString> {
            throw MissingPluginException(QStringLiteral("paths"), QStringLiteral("documents"));
            co_return QString();
        }());
    };
    EXPECT_TRUE(test::runTask(AppStorage::deleteLegacyCaches()).isEmpty());
}

// An entry that cannot be read gives 0, which never equals an expected 0700, so a missing folder
// fails the comparison.
mode_t entryModeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

TEST_F(AppStorageTest, PrivateTemporaryFolder) {
    // Without a runtime folder it lives in the cache folder, closed to everyone else.
    const QString inCache = AppStorage::privateTempDirectory();
    EXPECT_EQ(inCache, cacheDir() + "/tmp");
    EXPECT_EQ(entryModeOf(inCache), 0700u);

    // A folder of ours that was opened up is closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(inCache).constData(), 0755), 0);
    // The folder already exists, so its mode has to be corrected on each call and not only on
    // creation: 0755 goes back to 0700.
    EXPECT_EQ(AppStorage::privateTempDirectory(), inCache);
    EXPECT_EQ(entryModeOf(inCache), 0700u);

    // A private runtime folder is preferred; an open one is not trusted.
    const QString runtime = temp.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    // Set explicitly, because the mode mkpath leaves depends on the umask, and a runtime folder
    // open to others is passed over.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(AppStorage::privateTempDirectory(), runtime + "/Kestro");
    EXPECT_EQ(entryModeOf(runtime + "/Kestro"), 0700u);

    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
    // The choice is made anew on each call: once the runtime folder is 0777, the cache folder is
    // used again although the subfolder there is still private.
    EXPECT_EQ(AppStorage::privateTempDirectory(), inCache);
}

TEST_F(AppStorageTest, PrivateTemporaryFolderRefusesALinkInItsPlace) {
    const QString target = temp.filePath("planted");
    ASSERT_TRUE(QDir().mkpath(target));
    // The target is a private folder of the same user, so the link itself is the only ground for
    // refusing it.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
    ASSERT_TRUE(QDir().mkpath(cacheDir()));
    ASSERT_TRUE(QFile::link(target, cacheDir() + "/tmp"));

    try {
        AppStorage::privateTempDirectory();
        FAIL() << "a link was accepted as the private folder";
    } catch (const AppStorageException& failure) {
        EXPECT_EQ(failure.kind, AppStorageFailure::unexpectedError);
        EXPECT_TRUE(failure.errorMessage.contains("not a directory"))
            << failure.errorMessage.toStdString();
    }
}

} // namespace
