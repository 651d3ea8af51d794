/*
 * Runs the database location check on files and folders in a temporary data directory and compares
 * the failure it gives with the expected one. Two helpers let SQLite write real database files,
 * which the tests use whole, cut short or partly zeroed. The check must refuse newer, foreign,
 * damaged or unreadable files and folders that take no write, and must leave file contents as they
 * were. The unwritable folders are a small tmpfs mounted over the data directory.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// A small SQLite file stamped with `version`, written with SQLite itself.
QByteArray sqliteFileBytes(const QString& scratch, int version) {
    // The scratch path must be new for each call, or CREATE TABLE would fail on the table already
    // there. ASSERT_ cannot be used here, as it needs a void function.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(scratch).constData(), &db), SQLITE_OK);
    const QByteArray script =
        QStringLiteral("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('n'); "
                       "PRAGMA user_version = %1;")
            .arg(version)
            .toUtf8();
    EXPECT_EQ(sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QFile file(scratch);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A library of a dozen pages, its rows bigger than a page's quarter so that they fill pages.
QByteArray libraryBytes(const QString& scratch) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(scratch).constData(), &db), SQLITE_OK);
    // Four rows of 1000 characters fit a 4096-byte page, so 40 rows take ten leaf pages; the
    // schema page and the table's root make it twelve. The check accepts user_version 10, so a
    // later refusal is not about the version.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE notes (body TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 40) INSERT INTO notes SELECT printf('%.1000c', 'x') FROM n;"
                           "PRAGMA user_version = 10;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    QFile file(scratch);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A small tmpfs over `path` for the scope. Mounting needs the right to (root in a container
// has it); without it the test is skipped.
class ScratchMount {
public:
    // mount() needs an existing target, so mkpath runs first and its failure skips the mount. The
    // mounted_ initializer reads path_, so path_ must stay declared before it.
    explicit ScratchMount(const QString& path)
        : path_(QFile::encodeName(path)),
          mounted_(QDir().mkpath(path) &&
                   ::mount("tmpfs", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=256k,mode=0700") == 0) {}
    ~ScratchMount() {
        // Without a mount of its own, unmounting could take away another file system at that path.
        // MNT_DETACH works even while something inside is still open.
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool makeReadOnly() const {
        // A remount sets the flags anew, so nosuid and nodev are repeated next to MS_RDONLY.
        return ::mount("tmpfs", path_.constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=256k") == 0;
    }

private:
    QByteArray path_;
    bool mounted_;
};

class DatabaseFileCheckTest : public TempDirTest {
protected:
    // GoogleTest builds a new fixture for each TEST_F, so each test has its own
    // AppStorageResolution, shared by the cases it loops over.
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};

    QString dbFile() const { return xdg.appDataDir() + QStringLiteral("/kestro.db"); }
};

TEST_F(DatabaseFileCheckTest, TheLocationCheckReadsTheHeaderOfAnExistingFile) {
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // nothing: no file; a folder for "folder"
        std::optional<QString> failure;  // the start of the unexpectedError message
    };
    const QString file = dbFile();
    // Version 11 is refused because it lies above the schema version given to the check, while 10
    // still passes. "SQLite format 3" is fifteen bytes, one short of SQLite's signature, which
    // ends in a zero byte.
    const std::vector<Case> cases{
        {"no file", std::nullopt, std::nullopt},
        {"zero length", QByteArray(), std::nullopt},
        {"version 10", sqliteFileBytes(temp.filePath("v10"), 10), std::nullopt},
        {"version 1", sqliteFileBytes(temp.filePath("v1"), 1), std::nullopt},
        {"version 0", sqliteFileBytes(temp.filePath("v0"), 0), std::nullopt},
        {"version 11", sqliteFileBytes(temp.filePath("v11"), 11),
         QStringLiteral("the database file \"%1\" comes from a newer version of Kestro "
                        "(user_version 11)")
             .arg(file)},
        {"text", QByteArray("a shopping list\n"),
         QStringLiteral("the database file \"%1\" is not a SQLite database").arg(file)},
        {"the header without its final zero byte", QByteArray("SQLite format 3"),
         QStringLiteral("the database file \"%1\" is not a SQLite database").arg(file)},
        {"folder", QByteArray("folder"),
         QStringLiteral("could not read the database file \"%1\"").arg(file)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the last case left, so the no-file case starts without even the data
        // folder.
        QDir(xdg.appDataDir()).removeRecursively();
        if (c.bytes) {
            ASSERT_TRUE(QDir().mkpath(xdg.appDataDir()));
            if (std::string(c.name) == "folder") {
                ASSERT_TRUE(QDir().mkpath(file));
            } else {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(*c.bytes);
            }
        }
        const auto failure =
            runTask(AppStorage::databaseLocationFailure(AppDatabase::kSchemaVersion));
        // ASSERT_ ends the test on a mismatch, so *c.failure below is read only when it holds a
        // message.
        ASSERT_EQ(failure.has_value(), c.failure.has_value())
            << (failure ? failure->toString().toStdString() : "");
        if (failure) {
            EXPECT_EQ(failure->kind, AppStorageFailure::unexpectedError);
            EXPECT_TRUE(failure->errorMessage.startsWith(*c.failure))
                << failure->errorMessage.toStdString();
            EXPECT_EQ(runTask(AppStorage::retryDecision(AppDatabase::kSchemaVersion)), failure);
        }
        // The check may not write: an empty file must stay empty, and a missing one must not
        // appear.
        if (c.bytes && std::string(c.name) != "folder") {
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), *c.bytes);
        }
        if (!c.bytes) {
            EXPECT_FALSE(QFile::exists(file));
        }
    }
}

TEST_F(DatabaseFileCheckTest, AFileThatOpensButFailsIsRefusedAndKeepsItsBytes) {
    const QByteArray healthy = libraryBytes(temp.filePath("library"));
    constexpr qsizetype kPage = 4096;
    ASSERT_GT(healthy.size(), 10 * kPage);
    QByteArray zeroed = healthy;
    // Overwrites 16384 bytes from offset 12288, the fourth to seventh page. The file keeps its
    // length, so its size does not show the damage.
    zeroed.replace(3 * kPage, 4 * kPage, QByteArray(4 * kPage, '\0'));
    struct Case {
        const char* name;
        QByteArray bytes;
        QString failure; // the start of the unexpectedError message; empty: usable
    };
    const QString damaged = QStringLiteral("the database file \"%1\" is damaged: ").arg(dbFile());
    // The cut is rounded down to whole pages: 49152 / 2 / 4096 * 4096 is 24576 bytes, six pages of
    // twelve.
    const Case cases[] = {
        {"healthy", healthy, {}},
        // The header is intact and still names every page.
        {"cut to half its pages", healthy.left(healthy.size() / 2 / kPage * kPage), damaged},
        {"four pages zeroed", zeroed, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp.writeFile(QStringLiteral("data/Kestro/kestro.db"), c.bytes);
        const auto failure =
            runTask(AppStorage::databaseLocationFailure(AppDatabase::kSchemaVersion));
        ASSERT_EQ(failure.has_value(), !c.failure.isEmpty())
            << (failure ? failure->toString().toStdString() : "");
        if (failure) {
            EXPECT_EQ(failure->kind, AppStorageFailure::unexpectedError);
            EXPECT_TRUE(failure->errorMessage.startsWith(c.failure))
                << failure->errorMessage.toStdString();
        }
        EXPECT_EQ(temp.readFile(QStringLiteral("data/Kestro/kestro.db")), c.bytes);
        // Hidden entries are listed too, so a journal or probe file left beside the database fails
        // the test.
        EXPECT_EQ(QDir(xdg.appDataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                   QDir::Hidden),
                  QStringList{QStringLiteral("kestro.db")});
    }
}

TEST_F(DatabaseFileCheckTest, AFolderThatTakesNoWriteIsRefused) {
    const QByteArray library = libraryBytes(temp.filePath("library"));
    const QString unwritable =
        QStringLiteral("the database folder \"%1\" cannot be written: ").arg(xdg.appDataDir());
    struct Case {
        const char* name;
        bool withLibrary;
        bool readOnly; // otherwise the disk is filled
        const char* reason;
    };
    const Case cases[] = {
        {"read-only, with a library", true, true, "Read-only file system"},
        {"read-only, new library", false, true, "Read-only file system"},
        {"full, with a library", true, false, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so each case gets an empty file system. The skip below
        // leaves the whole test, not just this case.
        ScratchMount mount(xdg.appDataDir());
        if (!mount.mounted())
            GTEST_SKIP() << "no right to mount a tmpfs";
        // The library has to go in before the tmpfs is made read-only or filled.
        if (c.withLibrary)
            temp.writeFile(QStringLiteral("data/Kestro/kestro.db"), library);
        if (c.readOnly) {
            ASSERT_TRUE(mount.makeReadOnly());
        } else {
            QFile filler(xdg.appDataDir() + QStringLiteral("/filler"));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // flush() hands over each block at once, so a full disk shows up here and not later in
            // QFile's buffer. The tmpfs holds 64 blocks and the library takes twelve, so at most
            // 52 fit.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        const auto failure =
            runTask(AppStorage::databaseLocationFailure(AppDatabase::kSchemaVersion));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind, AppStorageFailure::unexpectedError);
        EXPECT_EQ(failure->errorMessage, unwritable + QString::fromLatin1(c.reason));
        if (c.withLibrary) {
            EXPECT_EQ(temp.readFile(QStringLiteral("data/Kestro/kestro.db")), library);
        }
    }
}

} // namespace
} // namespace kestro::test
