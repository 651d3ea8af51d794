/*
 * Checks how a comment server's header value travels: insert seals it in the vault and leaves the
 * row's column null, and getEnabledUsable and watchAll join the two again. The first fixture holds
 * a vault and a repository pointing into it, so a teardown or restart drops the repository first.
 * Its helpers read the row, the sealed fields and the watched entry separately, so a test can tell
 * where a value lies. The tests vary the key store's answers, sweep plain values left in the table
 * and install the providers. The second fixture drives the cache janitor on scripted timers with a
 * counting job.
 */
#include <gtest/gtest.h>

#include "data/database/app_meta_store.h"
#include "data/database/daos/danmaku_dao.h"
#include "data/database/database_providers.h"
#include "domain/danmaku/danmaku_cache_janitor.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "domain/security/sweeper_providers.h"
#include "domain/security/vault/vault_fixture.h"
#include "domain/security/vault_providers.h"
#include "support/app_log_tail.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

const QString kDanmakuHeader = QStringLiteral("X-Danmu-Token");

// The comment-server repository over a real database file and a real vault whose key store
// the test scripts; keys are written to the key store's file fallback.
class DanmakuRepositoryTest : public VaultTest {
protected:
    // Default member initialisers run before this body, so the vault and repository already exist
    // here; the protection still has to be set before a test opens the vault and keys get written.
    DanmakuRepositoryTest() { scripted->writeProtection = KeyProtection::linuxFile; }
    ~DanmakuRepositoryTest() override {
        // The repository holds a bare pointer to the vault, so it goes first. Releasing the
        // scripted store ends reads a test left hanging, and the 20 ms of events lets their
        // continuations run before the vault is disposed.
        repository.reset();
        scripted->release();
        processEventsFor(std::chrono::milliseconds(20));
        vault->dispose();
    }

    // `over` may be null, which stands for a library without a vault; otherwise it must outlive
    // the repository. The scripted timer starter lets a test pass the repository's waiting limit
    // by advancing the timers, without real waiting.
    std::unique_ptr<DanmakuServerRepository> makeRepository(CredentialVault* over) {
        DanmakuServerRepository::Options options;
        options.timers = timers.starter();
        return std::make_unique<DanmakuServerRepository>(*db, over, options);
    }

    // Reads through the DAO and not the repository, so headerValue is what the table column itself
    // holds. A disabled server would come back as nullopt, just like a missing one.
    std::optional<DanmakuServerRow> stored(const QString& id) {
        for (const DanmakuServerRow& row : runTask(db->danmakuDao().getEnabledServers())) {
            if (row.id == id)
                return row;
        }
        return std::nullopt;
    }
    // Field names of the secrets kept for this server; an empty list means nothing is sealed for
    // it.
    QStringList sealedFields(const QString& id) {
        QStringList fields;
        for (const CredentialSecretRow& secret :
             runTask(dao.secretsOf(QStringLiteral("danmaku_server"), QStringList{id})))
            fields << secret.field;
        return fields;
    }
    // Returns the watched list as of its first delivery. The flag is needed because an empty list
    // is also a valid delivery; if none arrives, the expectation fails and the result is empty.
    // The subscription is declared after the locals its callback writes to, so it ends before they
    // do.
    std::vector<DanmakuServerEntry> entries() {
        std::vector<DanmakuServerEntry> last;
        bool delivered = false;
        const std::unique_ptr<Subscription> watching = repository->watchAll(
            [&](const std::vector<DanmakuServerEntry>& list) {
                last = list;
                delivered = true;
            });
        EXPECT_TRUE(processEventsUntil([&] { return delivered; }));
        return last;
    }
    // Opens a fresh subscription on each call, so two calls in a row may see different states of
    // the same server.
    std::optional<DanmakuServerEntry> entryOf(const QString& id) {
        for (const DanmakuServerEntry& entry : entries()) {
            if (entry.server.id == id)
                return entry;
        }
        return std::nullopt;
    }
    // Writes the value in plain text straight into the table, past the repository, and replaces a
    // row with the same id. Both %1 marks take the id. The arguments enter the SQL unescaped, so
    // they must contain no quotes or percent marks.
    void storeLegacyRow(const QString& id, bool builtin, const QString& value) {
        exec(QStringLiteral("INSERT OR REPLACE INTO danmaku_servers (id, name, base_url, is_builtin, "
                            "is_enabled, header_name, header_value, sort_order, created_at, updated_at) "
                            "VALUES ('%1', 'Old %1', 'http://127.0.0.1:9/api/v2', %2, 1, 'X-Danmu-Token', "
                            "'%3', 5, 0, 0)")
                 .arg(id)
                 .arg(builtin ? 1 : 0)
                 .arg(value));
    }
    // A later start over the same library whose key store answers `answer` for every key.
    void restartWithKeyStoreAnswering(const KeyReadResult& answer) {
        repository.reset();
        vault->dispose();
        // The answers go in before the new vault exists, so its first read of a key already meets
        // them. The new vault is left unopened; the test opens it when it wants to.
        for (const VaultKeyRow& key : runTask(dao.allKeys()))
            scripted->readAnswers[key.kid] = answer;
        vault = makeVault();
        repository = makeRepository(vault.get());
    }

    // Declaration order matters: the repository's initialiser takes vault.get(), and members are
    // destroyed in reverse, so the vault outlasts its user.
    std::unique_ptr<CredentialVault> vault = makeVault();
    std::unique_ptr<DanmakuServerRepository> repository = makeRepository(vault.get());
};

TEST_F(DanmakuRepositoryTest, AHeaderValueIsSealedApartAndReadsBack) {
    open(*vault);
    const QString id = runTask(repository->insert(QStringLiteral("http://127.0.0.1:9/api/v2"), kDanmakuHeader,
                                                  QStringLiteral("tok-1"), QStringLiteral("Mine")));
    const std::optional<DanmakuServerRow> row = stored(id);
    ASSERT_TRUE(row.has_value());
    // The column stays null while the name is kept in plain text; the value shows up as a sealed
    // field instead.
    EXPECT_EQ(row->headerValue, std::nullopt);
    EXPECT_EQ(row->headerName, kDanmakuHeader);
    EXPECT_FALSE(row->isBuiltin);
    EXPECT_EQ(sealedFields(id), QStringList{QStringLiteral("headerValue")});

    // Here the sealed value is put back into the row, as a caller loading comments needs it.
    const std::vector<DanmakuServerRow> usable = runTask(repository->getEnabledUsable());
    ASSERT_EQ(usable.size(), 1u) << "the built-ins have no host in this build";
    EXPECT_EQ(usable[0].headerValue, QStringLiteral("tok-1"));
    const std::optional<DanmakuServerEntry> entry = entryOf(id);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->status, CredentialStatus::ok);
    // An entry carries the readable value, so its text form has to leave it out or it would reach
    // any output that prints entries.
    EXPECT_FALSE(entry->toString().contains(QStringLiteral("tok-1")));

    // A name without a value sends nothing and seals nothing.
    const QString bare = runTask(repository->insert(QStringLiteral("http://127.0.0.1:9/api/v2"), kDanmakuHeader,
                                                    QString(), QStringLiteral("Bare")));
    EXPECT_TRUE(sealedFields(bare).isEmpty());
    // No value was ever given, so there is nothing unreadable and the status is ok, not a request
    // to enter it again.
    EXPECT_EQ(entryOf(bare)->status, CredentialStatus::ok);
    EXPECT_EQ(entryOf(bare)->server.headerValue, std::nullopt);
}

TEST_F(DanmakuRepositoryTest, WithoutAVaultNoHeaderValueIsStored) {
    const std::unique_ptr<DanmakuServerRepository> bare = makeRepository(nullptr);
    // runTaskFailure hands back the exception in place of a result; null would mean the insert
    // went through.
    const std::exception_ptr failure = runTaskFailure(
        bare->insert(QStringLiteral("http://h/api/v2"), kDanmakuHeader, QStringLiteral("v"), QStringLiteral("N")));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(describeException(failure),
              QStringLiteral("DanmakuServerRepository has no vault: refusing to store a secret"));
    // The refused insert must leave no row behind, or the list would show a server whose value was
    // dropped.
    EXPECT_EQ(runTask(db->danmakuDao().getEnabledServers()).size(), 2u) << "only the built-ins";
    // Without a header value it writes.
    runTask(bare->insert(QStringLiteral("http://h/api/v2"), std::nullopt, std::nullopt, QStringLiteral("N")));
    EXPECT_EQ(runTask(db->danmakuDao().getEnabledServers()).size(), 3u);
}

TEST_F(DanmakuRepositoryTest, UnreadableValuesShowTheirStatusAndStayOutOfLoading) {
    open(*vault);
    const QString id = runTask(repository->insert(QStringLiteral("http://127.0.0.1:9/api/v2"), kDanmakuHeader,
                                                  QStringLiteral("tok-1"), QStringLiteral("Mine")));
    // A locked store may answer again later, so the status is unavailable; a key that is gone
    // leads to needsReentry in the next test.
    restartWithKeyStoreAnswering(KeyUnavailable{KeyStoreError{KeyStoreErrorCode::locked}});
    open(*vault);
    EXPECT_EQ(entryOf(id)->status, CredentialStatus::unavailable);
    // A server whose value can't be read is left out altogether, not returned without its header.
    EXPECT_TRUE(runTask(repository->getEnabledUsable()).empty());

    // Editing with the value left empty keeps the sealed value; clearing the name deletes it.
    runTask(repository->update(id, QStringLiteral("http://127.0.0.1:9/api/v2"), CredentialStatus::unavailable,
                               kDanmakuHeader, QString(), QStringLiteral("Renamed")));
    // An empty value in an update means "unchanged", since an edit can't show a value that is
    // unreadable. The other fields, such as the name, are still written.
    EXPECT_EQ(sealedFields(id), QStringList{QStringLiteral("headerValue")});
    EXPECT_EQ(stored(id)->name, QStringLiteral("Renamed"));
    runTask(repository->update(id, QStringLiteral("http://127.0.0.1:9/api/v2"), CredentialStatus::unavailable,
                               QString(), QString(), QStringLiteral("Renamed")));
    // Of the two empty strings just passed, the first is the header name. Without a name a sealed
    // value has no use, so it is deleted, and the status goes back to ok although the key is still
    // unreadable.
    EXPECT_TRUE(sealedFields(id).isEmpty());
    EXPECT_EQ(stored(id)->headerName, std::nullopt);
    EXPECT_EQ(entryOf(id)->status, CredentialStatus::ok);
}

TEST_F(DanmakuRepositoryTest, ALostKeyNeedsReentryAndAnOpeningVaultIsPending) {
    open(*vault);
    const QString id = runTask(repository->insert(QStringLiteral("http://127.0.0.1:9/api/v2"), kDanmakuHeader,
                                                  QStringLiteral("tok-1"), QStringLiteral("Mine")));
    restartWithKeyStoreAnswering(KeyNotFound{});
    open(*vault);
    EXPECT_EQ(entryOf(id)->status, CredentialStatus::needsReentry);

    // A vault still opening: the usable list waits for it, at most 5 s.
    repository.reset();
    vault->dispose();
    // Drops the not-found answers of the restart above, so that the reads can hang instead.
    scripted->readAnswers.clear();
    for (const VaultKeyRow& key : runTask(dao.allKeys()))
        scripted->hangingKids.insert(key.kid);
    // The store's own limits are set to 60 s, far above the 5 s under test, so that the
    // repository's limit is what ends the wait.
    keyStore = std::make_shared<GuardedDeviceKeyStore>(
        scripted, KeyStoreTimeouts{std::chrono::seconds(60), std::chrono::seconds(60),
                                   std::chrono::seconds(60), std::chrono::seconds(60),
                                   std::chrono::seconds(60)});
    vault = makeVault();
    repository = makeRepository(vault.get());
    // Started without waiting for it: runTask would block here, and the timers could not be
    // advanced.
    const SharedFuture<std::vector<DanmakuServerRow>> usable = startTask(repository->getEnabledUsable());
    // The repository's timer has to be running before time is advanced, or the 5 s would pass
    // before it started.
    ASSERT_TRUE(processEventsUntil([&] { return timers.pending() > 0; }));
    EXPECT_EQ(entryOf(id)->status, CredentialStatus::pending);
    EXPECT_FALSE(usable.isFinished());
    timers.advance(std::chrono::seconds(5));
    // After the limit the list is answered without the pending server, so loading goes on instead
    // of failing.
    EXPECT_TRUE(outcomeOf(usable, std::chrono::seconds(5)).empty());
    scripted->release();
}

TEST_F(DanmakuRepositoryTest, DeletingLeavesBuiltInsAndTakesTheSealedValue) {
    open(*vault);
    const QString id = runTask(repository->insert(QStringLiteral("http://127.0.0.1:9/api/v2"), kDanmakuHeader,
                                                  QStringLiteral("tok-1"), QStringLiteral("Mine")));
    // Deleting a built-in raises no error and changes nothing, as the last line of the test
    // confirms.
    runTask(repository->deleteServer(QStringLiteral("dandanplay")));
    runTask(repository->deleteServer(id));
    EXPECT_FALSE(stored(id).has_value());
    EXPECT_TRUE(sealedFields(id).isEmpty());
    EXPECT_TRUE(stored(QStringLiteral("dandanplay")).has_value());
}

TEST_F(DanmakuRepositoryTest, TheLegacySweepSealsCountsAndRerunsToNothing) {
    open(*vault);
    storeLegacyRow(QStringLiteral("old-1"), false, QStringLiteral("plain-1"));
    storeLegacyRow(QStringLiteral("old-2"), false, QStringLiteral("plain-2"));
    // A built-in row with a leftover value takes part in the scan too: with old-1 and old-2 that
    // makes 3 rows.
    exec(QStringLiteral("UPDATE danmaku_servers SET header_value = 'leftover' WHERE id = 'danmu_api'"));
    const LegacySecretsScan scan = runTask(repository->scanLegacyHeaderValues());
    EXPECT_EQ(scan.rows, 3);
    EXPECT_EQ(scan.classes, std::vector<SecretClass>{SecretClass::portable});

    // Another writer changes old-2 while old-1 is being sealed.
    const LegacyHeaderSweep sweep = runTask(repository->migrateLegacyHeaderValues(
        [this](const QString& id) {
            // Reacts to old-1 alone, so the edit lands once, in the middle of the sweep.
            if (id == QStringLiteral("old-1"))
                exec(QStringLiteral("UPDATE danmaku_servers SET header_value = 'edited' WHERE id = 'old-2'"));
        }));
    // The first number counts sealed rows, here old-1. The second is 0 because a vault is present.
    // The edited old-2 and the built-in's leftover account for the two last ones.
    EXPECT_EQ(sweep, (LegacyHeaderSweep{1, 0, 1, 1}));
    EXPECT_EQ(stored(QStringLiteral("old-1"))->headerValue, std::nullopt);
    EXPECT_EQ(entryOf(QStringLiteral("old-1"))->server.headerValue, QStringLiteral("plain-1"));
    // The sweep must not clear a value it did not seal: old-2 keeps the newer text and waits for
    // the next run.
    EXPECT_EQ(stored(QStringLiteral("old-2"))->headerValue, QStringLiteral("edited"));
    // SQLite can keep overwritten text in free pages of the file until a VACUUM, so the sweep
    // leaves a flag behind for one.
    EXPECT_EQ(runTask(AppMetaStore(*db).read(QString::fromLatin1(AppMetaStore::kVacuumPending))),
              QStringLiteral("1"));

    const LegacyHeaderSweep again = runTask(repository->migrateLegacyHeaderValues());
    // The second run seals old-2 with its edited value; the third finds no plain value left and
    // returns all zeros.
    EXPECT_EQ(again, (LegacyHeaderSweep{1, 0, 0, 0}));
    EXPECT_EQ(runTask(repository->migrateLegacyHeaderValues()), LegacyHeaderSweep{});
    const std::unique_ptr<DanmakuServerRepository> bare = makeRepository(nullptr);
    storeLegacyRow(QStringLiteral("old-3"), false, QStringLiteral("plain-3"));
    // Without a vault the row is counted in second place and nothing is sealed.
    EXPECT_EQ(runTask(bare->migrateLegacyHeaderValues()), (LegacyHeaderSweep{0, 1, 0, 0}));
}

TEST_F(DanmakuRepositoryTest, InstallingFillsTheSlotsTheSweeperOwnersAndSchedulesTheJanitor) {
    // Gives the test its own slot for the scheduled janitor, so installing leaves nothing behind
    // for other tests.
    ScopedInstance<DanmakuCacheJanitor::Scheduled> scheduled{DanmakuCacheJanitor::Scheduled{}};
    ProviderContainer container;
    installDanmaku(container);
    EXPECT_FALSE(container.exists(danmakuProvider)) << "no library, nothing to install";

    // The empty deleter matters: the fixture owns the database, and the container's shared pointer
    // must not delete it a second time. The vault below is passed the same way.
    std::shared_ptr<AppDatabase> library(db.get(), [](AppDatabase*) {});
    container.provide(databaseProvider, library);
    container.provide(credentialVaultProvider,
                      std::shared_ptr<CredentialVault>(vault.get(), [](CredentialVault*) {}));
    installDanmaku(container);
    EXPECT_TRUE(container.exists(danmakuServerRepositoryProvider));
    EXPECT_TRUE(container.exists(danmakuProvider));
    EXPECT_TRUE(container.exists(danmakuServersProvider));
    ASSERT_NE(scheduled->janitor, nullptr);

    open(*vault);
    storeLegacyRow(QStringLiteral("old-1"), false, QStringLiteral("plain-1"));
    // The provider yields a function; calling it with the container, database and vault builds the
    // owners.
    const LegacySecretOwners owners =
        container.read(legacySecretOwnersProvider)(container, *db, *vault);
    ASSERT_TRUE(owners.migrateDanmaku);
    EXPECT_EQ(runTask(owners.scanDanmaku()).rows, 1);
    EXPECT_EQ(runTask(owners.migrateDanmaku()).migrated, 1);
    // The owners were built from the container, so they are disposed before it.
    runTask(owners.dispose());
    container.dispose();
}

// ---- the comment-cache janitor

class DanmakuJanitorTest : public ::testing::Test {
protected:
    ScriptedClock clock;
    // Built on the clock, which therefore has to be declared first.
    ScriptedTimers timers{clock};
    ScopedInstance<DanmakuCacheJanitor::Scheduled> scheduled{DanmakuCacheJanitor::Scheduled{}};
    int runs = 0;

    // Makes a janitor whose job returns `answer` as the number of deleted caches, or throws when
    // `fail` is set. The job writes to the fixture, so it must not run after the test has ended.
    std::shared_ptr<DanmakuCacheJanitor> janitor(qint64 answer, bool fail = false) {
        return std::make_shared<DanmakuCacheJanitor>(
            [this, answer, fail]() -> QCoro::Task<qint64> {
                // Counted before the throw, so a failing run counts as well. A coroutine lambda
                // reads its captures from the closure, which the janitor has to keep alive until
                // the job ends.
                ++runs;
                if (fail)
                    throw KestroError(QStringLiteral("disk gone"));
                co_return answer;
            },
            timers.starter());
    }
};

TEST_F(DanmakuJanitorTest, RunsOnce30SecondsAfterTheFirstFrameAndIsReplaceable) {
    const auto first = janitor(3);
    first->scheduleAfterFirstFrame();
    // Scheduling a second janitor takes the slot from the first; the total of one run at the end
    // shows that the first one no longer fires.
    const auto second = janitor(4);
    second->scheduleAfterFirstFrame();
    EXPECT_EQ(scheduled->janitor, second);
    timers.advance(std::chrono::seconds(60));
    EXPECT_EQ(runs, 0) << "nothing before the first frame";
    DanmakuCacheJanitor::frameDrawn();
    // One millisecond short of 30 s, counted from the frame and not from the scheduling 60 s
    // earlier.
    timers.advance(std::chrono::milliseconds(29'999));
    EXPECT_EQ(runs, 0);
    timers.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return runs == 1; }));
    // The slot is emptied once the job has started, so a later frame finds nothing to schedule.
    EXPECT_EQ(scheduled->janitor, nullptr);
    DanmakuCacheJanitor::frameDrawn();
    timers.advance(std::chrono::seconds(60));
    // Gives a stray second run time to show itself before the count is checked.
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(runs, 1);
}

TEST_F(DanmakuJanitorTest, AFailureAnswersZeroAndOnlyAFailureOrADeletionIsLogged) {
    AppLogTail log;
    // The temporary janitor lives until the end of the full expression, which covers the whole
    // run.
    EXPECT_EQ(runTask(janitor(0)->run()), 0);
    EXPECT_TRUE(log.lines(QStringLiteral("[Danmaku]")).isEmpty()) << "nothing expired, nothing said";
    // The exception stops inside run(): the caller gets 0, and the log gets one failure line along
    // with the reason.
    EXPECT_EQ(runTask(janitor(0, true)->run()), 0);
    EXPECT_EQ(log.lines(QStringLiteral("Deleting expired danmaku caches failed")).size(), 1);
    EXPECT_FALSE(log.lines(QStringLiteral("disk gone")).isEmpty());
    EXPECT_EQ(runTask(janitor(7)->run()), 7);
    EXPECT_EQ(log.lines(QStringLiteral("Deleted 7 expired danmaku cache(s)")).size(), 1);
}

} // namespace
} // namespace kestro::test
