/*
 * Runs ConflictCopySweeper over real SQLite files while the work around it is scripted. A test
 * puts file paths in copies, sets the answers the fake owners and the free-space query will give,
 * runs the sweeper and compares its counts: found, swept, up to date, skipped, and whether work is
 * pending. It then reopens the files to see what was written, and reads the fixture's records of
 * what the owners did.
 */
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/storage/app_storage.h"
#include "domain/security/conflict_copy_sweeper.h"
#include "sweeper_fixture.h"

namespace kestro::test {
namespace {

// These helpers take their arguments by value so that the coroutine frame owns them and a task can
// still use them after the caller's expression has ended.
QCoro::Task<QStringList> readyList(QStringList files) {
    co_return files;
}
QCoro::Task<QStringList> failingList() {
    throw KestroError(QStringLiteral("the folder is gone"));
    // Never reached, but co_return is what makes this a coroutine: the exception travels in the
    // task and appears when it is awaited, not at the call.
    co_return QStringList{};
}
QCoro::Task<std::optional<qint64>> readyFree(std::optional<qint64> bytes) {
    co_return bytes;
}
QCoro::Task<LegacySecretsScan> readyScan(LegacySecretsScan scan) {
    co_return scan;
}
QCoro::Task<LegacySecretsScan> failingScan() {
    throw KestroError(QStringLiteral("the copy's sources table is damaged"));
    co_return LegacySecretsScan{};
}
QCoro::Task<LegacySecretsSweep> readySweep(LegacySecretsSweep sweep) {
    co_return sweep;
}
QCoro::Task<> conflictSweepDone() {
    co_return;
}

const QString kSecretUrl = QStringLiteral("https://user:pw@img.example/p/1.jpg");

class ConflictCopySweeperTest : public SweeperTest {
protected:
    // A copy of the library at schema version 10 that a few statements prepare.
    QString makeCopy(const QString& name, const std::function<void(AppDatabase&)>& prepare = {}) {
        const QString file = temp.filePath(name);
        auto copy = AppDatabase::openFile(file);
        // Runs even without prepare, so the file has been used as a database before its path is
        // handed out.
        exec(*copy, QStringLiteral("SELECT 1"));
        if (prepare)
            prepare(*copy);
        // The local handle is destroyed on return, so the copy is closed before a sweeper opens
        // it.
        return file;
    }
    // A copy written by a newer version.
    QString makeNewerCopy(const QString& name) {
        const QString file = temp.filePath(name);
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &handle), SQLITE_OK);
        // Written through plain SQLite so that AppDatabase does not put its own schema in the
        // file. Version 11 is one above the version 10 of the other copies.
        EXPECT_EQ(sqlite3_exec(handle, "CREATE TABLE t (x); PRAGMA user_version = 11;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(handle);
        return file;
    }
    static void markClean(AppDatabase& copy) {
        // With this marker set and an empty scan, a copy counts as up to date. Clearing either
        // condition gives the sweeper work to do.
        setMeta(copy, AppMetaStore::kScrubV1Done, QStringLiteral("2024-01-01T00:00:00.000000Z"));
    }

    // The default lister reads copies when it is called, not when the sweeper is built. The vault
    // is passed on here, so a test that replaces it must do so before calling this.
    ConflictCopySweeper makeSweeper(ConflictCopySweeper::CopyLister lister = {}) {
        if (!lister)
            lister = [this] { return readyList(copies); };
        return ConflictCopySweeper(
            *db, *vault, std::move(lister),
            [](QString file) { return AppDatabase::conflictCopy(std::move(file)); },
            [this](QString file) {
                // Free space is answered from freeBytes rather than the disk, so a test can make a
                // copy run short of room.
                return ConflictCopySweeper::copyGate(
                    std::move(file), [] { return false; },
                    [this](QString) { return readyFree(freeBytes); });
            },
            [this](AppDatabase& copy, CredentialVault& copyVault) {
                return ownersOver(copy, copyVault);
            });
    }

    // scanFails is looked at when the owners are built, scanAnswer only when the scan runs. The
    // migration lambda keeps references to the copy and its vault, so it must run while both are
    // still open.
    LegacySecretOwners ownersOver(AppDatabase& copy, CredentialVault& copyVault) {
        LegacySecretOwners owners;
        if (scanFails)
            owners.scanSources = failingScan;
        else
            owners.scanSources = [this] { return readyScan(scanAnswer); };
        owners.migrateSources = [this, &copy, &copyVault] {
            migratedCopies.append(copy.kind() == AppDatabase::Kind::conflictCopy);
            // Reading a secret sealed in the live library shows whether the vault made for the
            // copy can use the live keys.
            if (sealedInCopy)
                readInCopy = copyVault.read(*sealedInCopy, kLocator);
            return readySweep(LegacySecretsSweep{1, 0, 0});
        };
        owners.dispose = [this] {
            ++disposed;
            return conflictSweepDone();
        };
        return owners;
    }

    static std::vector<VaultKeyRow> keyRows(AppDatabase& on) {
        return runTask(on.vaultDao().allKeys());
    }
    // Opens a copy again to look at it.
    static std::unique_ptr<AppDatabase> reopen(const QString& file) {
        return AppDatabase::openFile(file);
    }

    // Names the same source and field that the tests pass to sealFor; the sealed secret is read
    // back under this locator.
    const SecretLocator kLocator{SecretScope::source, QStringLiteral("s1"),
                                 QStringLiteral("password")};
    QStringList copies;
    // 1 << 40 bytes is 1 TiB, ample for these files. The cast comes first because shifting a
    // 32-bit int by 40 is undefined.
    std::optional<qint64> freeBytes = qint64(1) << 40;
    LegacySecretsScan scanAnswer;
    bool scanFails = false;
    std::optional<SealedSecret> sealedInCopy;
    std::optional<SecretReadResult> readInCopy;
    int disposed = 0;
    // For each migration the owners ran: whether it ran over a conflict copy.
    QList<bool> migratedCopies;
};

TEST_F(ConflictCopySweeperTest, ThisPlatformListsNoCopies) {
    // Uses the platform's own listing instead of copies. With nothing found no owners are built,
    // so nothing is disposed either.
    ConflictCopySweeper sweeper = makeSweeper([] { return AppStorage::databaseConflictCopies(); });
    EXPECT_EQ(runTask(sweeper.run()), (ConflictCopiesSweep{0, 0, 0, 0, false}));
    EXPECT_FALSE(runTask(sweeper.holdsKeys()));
    EXPECT_EQ(disposed, 0);
}

TEST_F(ConflictCopySweeperTest, CopiesThatCannotBeOpenedAreSkippedUntouched) {
    const QString newer = makeNewerCopy(QStringLiteral("newer.db"));
    const QString garbage = temp.writeFile(QStringLiteral("garbage.db"), QByteArray(4096, '\x5a'));
    // Taken before the run, so the later comparison would show any write to the newer file.
    const QByteArray newerBytes = temp.readFile(QStringLiteral("newer.db"));
    copies = {newer, garbage};
    ConflictCopySweeper sweeper = makeSweeper();

    const ConflictCopiesSweep sweep = runTask(sweeper.run());
    EXPECT_EQ(sweep, (ConflictCopiesSweep{2, 0, 0, 2, false}));
    EXPECT_EQ(sweep.toString(),
              QStringLiteral("ConflictCopiesSweep(found: 2, swept: 0, upToDate: 0, skipped: 2, "
                             "pending: false)"));
    EXPECT_EQ(temp.readFile(QStringLiteral("newer.db")), newerBytes);
    EXPECT_TRUE(migratedCopies.isEmpty());
    // Skipped copies do not leave the sweep pending, yet one that could not be opened still counts
    // as possibly holding keys.
    EXPECT_TRUE(runTask(sweeper.holdsKeys()));
}

TEST_F(ConflictCopySweeperTest, ACopyThatNeedsNothingGetsNoKeyRecords) {
    // Gives the live library a key, so the empty key table in the copy means that records were
    // withheld, not that there were none to give.
    sealFor(QStringLiteral("s1"), QStringLiteral("password"), QStringLiteral("pw"));
    copies = {makeCopy(QStringLiteral("clean.db"), markClean)};
    ConflictCopySweeper sweeper = makeSweeper();

    EXPECT_EQ(runTask(sweeper.run()), (ConflictCopiesSweep{1, 0, 1, 0, false}));
    EXPECT_TRUE(keyRows(*reopen(copies[0])).empty());
    EXPECT_TRUE(migratedCopies.isEmpty());
    EXPECT_EQ(disposed, 1);
}

TEST_F(ConflictCopySweeperTest, ACopyIsSweptWithTheLiveKeysAndItsOwnMarkers) {
    const SealedSecret sealed =
        sealFor(QStringLiteral("s1"), QStringLiteral("password"), QStringLiteral("pw"));
    sealedInCopy = sealed;
    // The copy still holds a plaintext device secret and a stored URL with credentials.
    scanAnswer = LegacySecretsScan(1, {SecretClass::device});
    copies = {makeCopy(QStringLiteral("copy.db"), [&](AppDatabase& copy) {
        exec(copy,
             QStringLiteral("INSERT INTO media_refs (id, source_id, source_path, title, "
                            "thumbnail, added_at) VALUES ('m', 's1', '/p', 't', ?, 0)"),
             {kSecretUrl});
    })};
    ConflictCopySweeper sweeper = makeSweeper();

    EXPECT_EQ(runTask(sweeper.run()), (ConflictCopiesSweep{1, 1, 0, 0, false}));
    // The live library made the device key the copy's migration needs, and the copy got the
    // live key records.
    const std::vector<VaultKeyRow> live = keyRows(*db);
    // One key came from sealFor for the source password; the sweep made the other for the device
    // class named by the scan.
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(keyFiles().size(), 2u);
    auto copy = reopen(copies[0]);
    EXPECT_EQ(keyRows(*copy), live);
    // The copy's own sweep ran over the copy, with a vault that reads the live keys.
    EXPECT_EQ(migratedCopies, QList<bool>{true});
    EXPECT_EQ(readInCopy, SecretReadResult(SecretReadOk{QStringLiteral("pw")}));
    EXPECT_TRUE(meta(*copy, AppMetaStore::kScrubV1Done));
    EXPECT_EQ(meta(*copy, AppMetaStore::kVacuumPending), std::nullopt);
    // The marker belongs to the copy alone: sweeping a copy must not make the live library look
    // swept.
    EXPECT_EQ(meta(AppMetaStore::kScrubV1Done), std::nullopt);
    EXPECT_EQ(disposed, 1);
}

TEST_F(ConflictCopySweeperTest, ACopyWhoseOwnSweepIsPendingCountsAsSweptAndPending) {
    copies = {makeCopy(QStringLiteral("copy.db"), [](AppDatabase& copy) {
        markClean(copy);
        setMeta(copy, AppMetaStore::kVacuumPending, QStringLiteral("1"));
    })};
    // 100 bytes are too few for the pending vacuum, so its marker stays at "1". The copy counts as
    // swept, not up to date, although its scrub was already done.
    freeBytes = 100;
    ConflictCopySweeper sweeper = makeSweeper();

    EXPECT_EQ(runTask(sweeper.run()), (ConflictCopiesSweep{1, 1, 0, 0, true}));
    EXPECT_EQ(meta(*reopen(copies[0]), AppMetaStore::kVacuumPending), QStringLiteral("1"));
}

TEST_F(ConflictCopySweeperTest, ACopyWaitsWhileTheLiveKeyItNeedsCannotBeRead) {
    // The live device key's file went away: no keychain answers, so it is unavailable.
    runTask(vault->writeKey(SecretClass::device));
    ASSERT_EQ(keyFiles().size(), 1u);
    ASSERT_TRUE(QFile::remove(xdg.appDataDir() + QStringLiteral("/vault/") + keyFiles()[0]));
    // A new vault over the same records has to look for the key file again, whereas the old one
    // could still hold the key in memory.
    vault->dispose();
    vault = makeVault(db->vaultDao());
    open(*vault);
    scanAnswer = LegacySecretsScan(1, {SecretClass::device});
    copies = {makeCopy(QStringLiteral("copy.db"))};
    ConflictCopySweeper sweeper = makeSweeper();

    // The copy is found but neither swept nor skipped; only the pending flag tells that it must be
    // tried again.
    EXPECT_EQ(runTask(sweeper.run()), (ConflictCopiesSweep{1, 0, 0, 0, true}));
    EXPECT_TRUE(keyRows(*reopen(copies[0])).empty());
    EXPECT_TRUE(migratedCopies.isEmpty());
    EXPECT_EQ(disposed, 1);
}

TEST_F(ConflictCopySweeperTest, FailuresLeaveTheSweepPending) {
    // When listing fails nothing is known about the copies, so the count is zero but holdsKeys()
    // must still answer true.
    ConflictCopySweeper unlisted = makeSweeper(failingList);
    EXPECT_EQ(runTask(unlisted.run()), (ConflictCopiesSweep{0, 0, 0, 0, true}));
    EXPECT_TRUE(runTask(unlisted.holdsKeys()));

    scanFails = true;
    copies = {makeCopy(QStringLiteral("copy.db"))};
    ConflictCopySweeper sweeper = makeSweeper();
    EXPECT_EQ(runTask(sweeper.run()), (ConflictCopiesSweep{1, 0, 0, 0, true}));
    // The first sweeper never reached a copy, so this single disposal belongs to the failed scan:
    // owners are released on failure too.
    EXPECT_EQ(disposed, 1);
    // The copy was closed again: it opens and reads as before.
    EXPECT_EQ(meta(*reopen(copies[0]), AppMetaStore::kScrubV1Done), std::nullopt);
}

} // namespace
} // namespace kestro::test
