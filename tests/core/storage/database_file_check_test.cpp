/*
 * Puts a different file, folder or nothing at the database path for each case and compares what
 * the location check answers: no failure for an absent, empty or readable database, or an
 * unexpectedError whose message starts with a given text. The stamped databases are made by SQLite
 * under scratch names and reach the tested path as plain bytes. Each case starts from a removed
 * data directory, so the cases do not affect one another. The check has to leave what it looked at
 * unchanged, so the bytes are read back afterwards.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// A small SQLite file stamped with `version`, written with SQLite itself.
QByteArray sqliteFileBytes(const QString& scratch, int version) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(scratch).constData(), &db), SQLITE_OK);
    // The table and its row make SQLite write real pages, so the file has a full header even for
    // version 0, the value a new database already carries.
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

class DatabaseFileCheckTest : public TempDirTest {
protected:
    // Each test starts from a default-constructed resolution, so a location settled by an earlier
    // test does not decide this one.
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
    // Versions up to 10 pass and 11 is refused. The SQLite header text is 16 bytes with its
    // closing zero; the QByteArray made from the literal holds 15, so that case is one byte short.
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
        // The folder comes back only for cases with bytes, so "no file" also covers a missing data
        // directory.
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
        // This must stop the test on a mismatch, because the block below dereferences c.failure
        // whenever failure is set.
        ASSERT_EQ(failure.has_value(), c.failure.has_value())
            << (failure ? failure->toString().toStdString() : "");
        if (failure) {
            EXPECT_EQ(failure->kind, AppStorageFailure::unexpectedError);
            EXPECT_TRUE(failure->errorMessage.startsWith(*c.failure))
                << failure->errorMessage.toStdString();
            // The retry path has to reach the same failure while the file on disk is unchanged.
            EXPECT_EQ(runTask(AppStorage::retryDecision(AppDatabase::kSchemaVersion)), failure);
        }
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

} // namespace
} // namespace kestro::test
