#include <QCoroTimer>
#include <QFile>
#include <gtest/gtest.h>

#include "data/database/database_providers.h"
#include "domain/security/sweeper_providers.h"
#include "domain/security/vault_providers.h"
#include "presentation/providers/app_providers.h"
#include "sweeper_fixture.h"

namespace kestro::test {
namespace {

QCoro::Task<QString> readyText(QString text) {
    co_return text;
}
QCoro::Task<std::optional<qint64>> readyBytes(std::optional<qint64> bytes) {
    co_return bytes;
}
// Answers after a turn of the event loop, so a pass never completes within run().
QCoro::Task<LegacySecretsSweep> laterSweep(LegacySecretsSweep sweep) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return sweep;
}
QCoro::Task<LegacySecretsSweep> failingSweep() {
    throw KestroError(QStringLiteral("the sources table is gone"));
    co_return LegacySecretsSweep{};
}
QCoro::Task<bool> readyBool(bool answer) {
    co_return answer;
}
QCoro::Task<> credentialSweepDone() {
    co_return;
}

const QString kSweptSecretUrl = QStringLiteral("https://user:pw@img.example/p/1.jpg");

class CredentialSweeperTest : public SweeperTest {
protected:
    CredentialSweeperTest() {
        // Most cases are about one step; the scrub has run before unless a case says otherwise.
        setMeta(AppMetaStore::kScrubV1Done, QStringLiteral("2024-01-01T00:00:00.000000Z"));
    }

    DeviceVacuumGate gate() {
        DeviceVacuumGate g;
        g.appInUse = [this] {
            ++gateChecks;
            return inUse;
        };
        g.appBusy = [] { return false; };
        g.databaseFile = [this] { return readyText(temp.filePath(QStringLiteral("kestro.db"))); };
        g.availableBytes = [this](QString) { return readyBytes(freeBytes); };
        return g;
    }
    std::shared_ptr<CredentialSweeper> makeSweeper(CredentialSweeper::Config config = {}) {
        if (!config.gate.appInUse)
            config.gate = gate();
        return std::make_shared<CredentialSweeper>(*db, *vault, std::move(config));
    }
    static CredentialSweepResult sweep(CredentialSweeper& sweeper) {
        return runTask(sweeper.run().wait());
    }
    // A sources step that counts its calls and answers `answer`.
    std::function<QCoro::Task<LegacySecretsSweep>()> countingSources() {
        return [this] {
            ++sourcesCalls;
            return laterSweep(sourcesAnswer);
        };
    }

    void addSource(const QString& id) {
        exec(QStringLiteral("INSERT INTO sources (id, name, type, config, created_at, updated_at) "
                            "VALUES (?, 'n', 'webdav', '{}', 0, 0)"),
             {id});
    }
    void addDanmakuServer(const QString& id) {
        exec(QStringLiteral("INSERT INTO danmaku_servers (id, name, base_url, created_at, "
                            "updated_at) VALUES (?, 'n', 'https://comments.example', 0, 0)"),
             {id});
    }
    void addSecretRow(const QString& scope, const QString& owner, const QString& field) {
        exec(
            QStringLiteral("INSERT INTO credential_secrets (scope, owner_id, field, v, kid, nonce, "
                           "ct, updated_at) VALUES (?, ?, ?, 1, 'kid', x'00', x'00', 0)"),
            {scope, owner, field});
    }
    qint64 secretRows() {
        return count(*db, QStringLiteral("SELECT COUNT(*) AS n FROM credential_secrets"));
    }
    qint64 pragma(const QString& name) {
        auto body = [name](DbConnection& c) {
            const std::vector<SqlRow> rows = c.select(QStringLiteral("PRAGMA ") + name);
            return std::get<qint64>(rows.front().values().front());
        };
        return runTask(db->run(std::move(body)));
    }

    bool inUse = false;
    std::optional<qint64> freeBytes = qint64(1) << 40;
    int gateChecks = 0;
    int sourcesCalls = 0;
    LegacySecretsSweep sourcesAnswer;
};

TEST_F(CredentialSweeperTest, ACleanLibraryGivesAResultWithNothingPending) {
    auto sweeper = makeSweeper();
    const CredentialSweepResult result = sweep(*sweeper);
    EXPECT_FALSE(result.pending());
    EXPECT_FALSE(sweeper->lastResultPending());
    EXPECT_FALSE(sweeper->running());
    EXPECT_EQ(result.toString(),
              QStringLiteral(
                  "CredentialSweepResult(sources: 0 migrated/0 skipped/0 conflicts, danmaku: 0+0 "
                  "builtin, VaultKeyMaintenance(resealed: 0, reclaimed: 0, pending: false), "
                  "orphans: 0, scrub: SideChannelScrubResult(alreadyDone), vacuumed: false, "
                  "vacuumPending: false, vacuumGaveUp: false, conflictCopies: null, failed: [])"));
    EXPECT_EQ(gateChecks, 0);
}

TEST_F(CredentialSweeperTest, AFailingStepIsRecordedWhileTheOtherStepsRun) {
    exec(QStringLiteral("DELETE FROM app_meta"));
    addSource(QStringLiteral("s1"));
    addDanmakuServer(QStringLiteral("d1"));
    addSecretRow(QStringLiteral("source"), QStringLiteral("s1"), QStringLiteral("password"));
    addSecretRow(QStringLiteral("source"), QStringLiteral("gone"), QStringLiteral("password"));
    addSecretRow(QStringLiteral("danmaku_server"), QStringLiteral("d1"), QStringLiteral("header"));
    addSecretRow(QStringLiteral("danmaku_server"), QStringLiteral("gone"),
                 QStringLiteral("header"));
    exec(QStringLiteral("INSERT INTO media_refs (id, source_id, source_path, title, thumbnail, "
                        "added_at) VALUES ('m', 's1', '/p', 't', ?, 0)"),
         {kSweptSecretUrl});
    setMeta(AppMetaStore::kCredentialsMigratedAt, QStringLiteral("2024-01-01T00:00:00.000000Z"));
    int reports = 0;

    CredentialSweeper::Config config;
    config.owners.migrateSources = failingSweep;
    config.report = [&reports](CredentialsMigratedFacts) {
        ++reports;
        return credentialSweepDone();
    };
    auto sweeper = makeSweeper(std::move(config));
    const CredentialSweepResult result = sweep(*sweeper);

    EXPECT_EQ(result.failed, QStringList{QStringLiteral("sources")});
    EXPECT_TRUE(result.pending());
    EXPECT_EQ(result.sources, LegacySecretsSweep{});
    EXPECT_EQ(result.orphans, 2);
    EXPECT_EQ(secretRows(), 2);
    EXPECT_EQ(result.scrub, (SideChannelScrubResult{false, 1, 0}));
    // The scrub asked for a VACUUM and the gate allowed it in the same run.
    EXPECT_TRUE(result.vacuumed);
    EXPECT_EQ(meta(AppMetaStore::kVacuumPending), std::nullopt);
    EXPECT_TRUE(result.toString().endsWith(QStringLiteral("failed: [sources])")));
    // No migration report from a run whose migration failed.
    EXPECT_EQ(reports, 0);
}

TEST_F(CredentialSweeperTest, VacuumFollowsItsMarkersAndTheGate) {
    struct Case {
        const char* name;
        std::optional<QString> attempts;
        bool inUse;
        bool vacuumed;
        bool pending;
        bool gaveUp;
        // The markers afterwards (absent: removed).
        std::optional<QString> pendingAfter;
        std::optional<QString> attemptsAfter;
        int gateChecks;
    };
    const QString one = QStringLiteral("1");
    const Case cases[] = {
        {"first attempt", std::nullopt, false, true, false, false, std::nullopt, std::nullopt, 1},
        {"third attempt", QStringLiteral("2"), false, true, false, false, std::nullopt,
         std::nullopt, 1},
        {"attempts used up", QStringLiteral("3"), false, false, false, true, one,
         QStringLiteral("3"), 0},
        {"unparsable count", QStringLiteral("many"), false, true, false, false, std::nullopt,
         std::nullopt, 1},
        {"app in use", one, true, false, true, false, one, one, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMeta(AppMetaStore::kVacuumPending, one);
        if (c.attempts)
            setMeta(AppMetaStore::kVacuumAttempts, *c.attempts);
        else
            runTask(AppMetaStore(*db).remove(QString::fromLatin1(AppMetaStore::kVacuumAttempts)));
        inUse = c.inUse;
        gateChecks = 0;
        auto sweeper = makeSweeper();
        const CredentialSweepResult result = sweep(*sweeper);
        EXPECT_EQ(result.vacuumed, c.vacuumed);
        EXPECT_EQ(result.vacuumPending, c.pending);
        EXPECT_EQ(result.vacuumGaveUp, c.gaveUp);
        EXPECT_EQ(result.pending(), c.pending);
        EXPECT_EQ(meta(AppMetaStore::kVacuumPending), c.pendingAfter);
        EXPECT_EQ(meta(AppMetaStore::kVacuumAttempts), c.attemptsAfter);
        EXPECT_EQ(gateChecks, c.gateChecks);
    }

    // Without the marker nothing is asked.
    runTask(AppMetaStore(*db).remove(QString::fromLatin1(AppMetaStore::kVacuumPending)));
    gateChecks = 0;
    auto sweeper = makeSweeper();
    const CredentialSweepResult result = sweep(*sweeper);
    EXPECT_FALSE(result.vacuumed || result.vacuumPending || result.vacuumGaveUp);
    EXPECT_EQ(gateChecks, 0);
}

TEST_F(CredentialSweeperTest, VacuumCompactsTheFileAndPutsTempStoreBack) {
    exec(QStringLiteral("PRAGMA temp_store = 2"));
    setMeta("filler", QString(512 * 1024, QLatin1Char('x')));
    runTask(AppMetaStore(*db).remove(QStringLiteral("filler")));
    ASSERT_GT(pragma(QStringLiteral("freelist_count")), 0);
    setMeta(AppMetaStore::kVacuumPending, QStringLiteral("1"));

    auto sweeper = makeSweeper();
    EXPECT_TRUE(sweep(*sweeper).vacuumed);
    EXPECT_EQ(pragma(QStringLiteral("freelist_count")), 0);
    EXPECT_EQ(pragma(QStringLiteral("temp_store")), 2);
}

TEST_F(CredentialSweeperTest, KeyMaintenanceKeepsRetiredKeysWhileConflictCopiesHoldThem) {
    const QString oldKid =
        sealFor(QStringLiteral("s1"), QStringLiteral("password"), QStringLiteral("pw")).kid;
    addSource(QStringLiteral("s1"));
    // A newer current key of the class, as a rotation leaves it.
    const QString newKid = QStringLiteral("fedcba9876543210fedcba9876543210");
    const QByteArray newDek(32, 'n');
    ASSERT_TRUE(std::holds_alternative<KeyWriteOk>(
        runTask(keyStore->write(newKid, newDek, SecretClass::portable, true))));
    const VaultKeyCheck check = SecretEnvelope::sealCheck(newDek, newKid);
    runTask(db->vaultDao().installCurrentKey(
        VaultKeysCompanion::insert(newKid, "portable", "A256GCM", "linux.file", check.nonce,
                                   check.ct, "current", clock.now()),
        clock.now()));
    vault->dispose();
    vault = makeVault(db->vaultDao());
    ASSERT_EQ(keyFiles().size(), 2u);

    bool holds = true;
    CredentialSweeper::Config config;
    config.holdsKeys = [&holds] { return readyBool(holds); };
    auto sweeper = makeSweeper(config);
    EXPECT_EQ(sweep(*sweeper).keys, (VaultKeyMaintenance{1, 0, false}));
    // The secret moved to the current key; the retired key stays for the copies.
    const CredentialSecretRow row =
        runTask(db->vaultDao().secretsOf(QStringLiteral("source"), QStringList{"s1"})).at(0);
    EXPECT_EQ(row.kid, newKid);
    EXPECT_EQ(vault->read(SealedSecret{int(row.v), row.kid, row.nonce, row.ct},
                          SecretLocator{SecretScope::source, "s1", "password"}),
              SecretReadResult(SecretReadOk{QStringLiteral("pw")}));
    EXPECT_EQ(keyFiles().size(), 2u);

    holds = false;
    auto later = makeSweeper(config);
    EXPECT_EQ(sweep(*later).keys, (VaultKeyMaintenance{0, 1, false}));
    EXPECT_EQ(keyFiles(), QStringList{newKid + QStringLiteral(".raw")});
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) AS n FROM vault_keys WHERE kid = '") +
                             oldKid + QStringLiteral("'")),
              0);
}

TEST_F(CredentialSweeperTest, RunsAreSingleFlightAndRepeatOnlyWhilePending) {
    CredentialSweeper::Config config;
    config.owners.migrateSources = countingSources();
    auto sweeper = makeSweeper(config);

    // A clean pass: a second request during it adds no pass.
    const SharedFuture<CredentialSweepResult> first = sweeper->run();
    const SharedFuture<CredentialSweepResult> second = sweeper->run();
    EXPECT_TRUE(sweeper->running());
    EXPECT_EQ(runTask(second.wait()), runTask(first.wait()));
    EXPECT_FALSE(runTask(first.wait()).pending());
    EXPECT_EQ(sourcesCalls, 1);

    // A pending pass with a request during it: exactly one more pass.
    sourcesAnswer = LegacySecretsSweep{0, 1, 0};
    const SharedFuture<CredentialSweepResult> third = sweeper->run();
    sweeper->run();
    EXPECT_TRUE(runTask(third.wait()).pending());
    EXPECT_EQ(sourcesCalls, 3);
    EXPECT_TRUE(sweeper->lastResultPending());
    EXPECT_FALSE(sweeper->running());
}

TEST_F(CredentialSweeperTest, TriggersRetryOnlyPendingWork) {
    CredentialSweeper::Config config;
    config.owners.migrateSources = countingSources();
    auto sweeper = makeSweeper(config);
    // Opened first: its opening status would nudge the first run by itself.
    open(*vault);
    CredentialSweepTriggers triggers(*sweeper, *vault);

    // Postponed while the app is in the foreground.
    setMeta(AppMetaStore::kVacuumPending, QStringLiteral("1"));
    inUse = true;
    const CredentialSweepResult postponed = sweep(*sweeper);
    EXPECT_TRUE(postponed.vacuumPending);
    EXPECT_TRUE(postponed.pending());

    // Going to the background nudges a new run, which compacts.
    inUse = false;
    triggers.onLifecycleState(AppLifecycleState::paused);
    ASSERT_TRUE(sweeper->running());
    ASSERT_TRUE(processEventsUntil([&] { return !sweeper->running(); }));
    EXPECT_EQ(sourcesCalls, 2);
    EXPECT_FALSE(sweeper->lastResultPending());
    EXPECT_EQ(meta(AppMetaStore::kVacuumPending), std::nullopt);

    // Nothing pending: neither trigger starts a run.
    triggers.onLifecycleState(AppLifecycleState::resumed);
    VaultStatus opened;
    opened.phase = VaultPhase::open;
    triggers.onVaultStatus(opened);
    EXPECT_FALSE(sweeper->running());
    EXPECT_EQ(sourcesCalls, 2);

    // Pending again: only an open vault's status nudges.
    sourcesAnswer = LegacySecretsSweep{0, 0, 1};
    sweep(*sweeper);
    VaultStatus failed;
    failed.phase = VaultPhase::failed;
    triggers.onVaultStatus(failed);
    EXPECT_FALSE(sweeper->running());
    triggers.onVaultStatus(opened);
    EXPECT_TRUE(sweeper->running());
    ASSERT_TRUE(processEventsUntil([&] { return !sweeper->running(); }));
    EXPECT_EQ(sourcesCalls, 4);
}

TEST_F(CredentialSweeperTest, TheMigrationIsReportedOnceAfterAPassWithoutLeftovers) {
    exec(QStringLiteral("DELETE FROM app_meta"));
    addSource(QStringLiteral("s1"));
    addSource(QStringLiteral("s2"));
    addDanmakuServer(QStringLiteral("d1"));
    addSecretRow(QStringLiteral("source"), QStringLiteral("s1"), QStringLiteral("password"));
    addSecretRow(QStringLiteral("source"), QStringLiteral("s1"), QStringLiteral("headers"));
    addSecretRow(QStringLiteral("source"), QStringLiteral("s2"), QStringLiteral("password"));
    addSecretRow(QStringLiteral("danmaku_server"), QStringLiteral("d1"), QStringLiteral("header"));
    exec(QStringLiteral("INSERT INTO media_refs (id, source_id, source_path, title, thumbnail, "
                        "added_at) VALUES ('m', 's1', '/p', 't', ?, 0)"),
         {kSweptSecretUrl});
    setMeta(AppMetaStore::kCredentialsMigratedAt, QStringLiteral("2024-01-01T00:00:00.000000Z"));
    std::vector<CredentialsMigratedFacts> reports;

    CredentialSweeper::Config config;
    config.owners.migrateSources = countingSources();
    config.report = [&reports](CredentialsMigratedFacts facts) {
        reports.push_back(facts);
        return credentialSweepDone();
    };
    sourcesAnswer = LegacySecretsSweep{1, 1, 0};
    auto sweeper = makeSweeper(config);
    sweep(*sweeper);
    EXPECT_TRUE(reports.empty());

    sourcesAnswer = LegacySecretsSweep{1, 0, 0};
    sweep(*sweeper);
    EXPECT_EQ(reports, (std::vector<CredentialsMigratedFacts>{{2, true, true}}));
    sweep(*sweeper);
    EXPECT_EQ(reports.size(), 1u);

    // Without the marker the one attempt sends nothing, and no later run tries again.
    runTask(AppMetaStore(*db).remove(QString::fromLatin1(AppMetaStore::kCredentialsMigratedAt)));
    auto unmarked = makeSweeper(config);
    sweep(*unmarked);
    setMeta(AppMetaStore::kCredentialsMigratedAt, QStringLiteral("2024-01-01T00:00:00.000000Z"));
    sweep(*unmarked);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(CredentialSweeperTest, TheGateAllowsAVacuumOnlyInTheBackgroundWithRoomToSpare) {
    const QString file = temp.writeFile(QStringLiteral("gate/six.db"), QByteArray(600, 'x'));
    struct Case {
        const char* name;
        bool inUse;
        std::function<bool()> busy;
        std::optional<qint64> free;
        QString file;
        VacuumVerdict verdict;
    };
    const auto no = [] { return false; };
    const auto yes = [] { return true; };
    const std::function<bool()> throwing = []() -> bool { throw KestroError(QStringLiteral("x")); };
    const Case cases[] = {
        {"in use wins", true, yes, 1200, file, VacuumVerdict::inUse},
        {"busy", false, yes, 1200, file, VacuumVerdict::busy},
        {"a failing busy check", false, [throwing] { return appIsBusy(throwing); }, 1200, file,
         VacuumVerdict::busy},
        {"below twice the size", false, no, 1000, file, VacuumVerdict::shortOfSpace},
        {"exactly twice the size", false, no, 1200, file, VacuumVerdict::allowed},
        {"free space unknown", false, no, std::nullopt, file, VacuumVerdict::spaceUnknown},
        {"no such file", false, no, 1200, temp.filePath(QStringLiteral("gate/none.db")),
         VacuumVerdict::spaceUnknown},
    };
    for (const Case& c : cases) {
        DeviceVacuumGate g;
        g.appInUse = [&c] { return c.inUse; };
        g.appBusy = c.busy;
        g.databaseFile = [&c] { return readyText(c.file); };
        QString asked;
        g.availableBytes = [&c, &asked](QString directory) {
            asked = directory;
            return readyBytes(c.free);
        };
        EXPECT_EQ(runTask(g.check()), c.verdict) << c.name;
        if (c.verdict == VacuumVerdict::allowed) {
            EXPECT_EQ(asked, temp.filePath(QStringLiteral("gate")));
        }
    }
    EXPECT_FALSE(appIsBusy({}));
    EXPECT_EQ(nameOf(VacuumVerdict::shortOfSpace), QStringLiteral("shortOfSpace"));
}

TEST_F(CredentialSweeperTest, TheRegistrySweeperStartsAfterTheFirstFrameWithItsCopySweep) {
    ProviderContainer container;
    container.provide(databaseProvider,
                      std::shared_ptr<AppDatabase>(db.get(), [](AppDatabase*) {}));
    container.provide(keystoreFaultInjectorProvider, keyStore);
    exec(QStringLiteral("DELETE FROM app_meta"));

    runCredentialSweepAfterFirstFrame(container);
    ASSERT_TRUE(container.exists(credentialSweeperProvider));
    // The run it started scrubs this database.
    ASSERT_TRUE(processEventsUntil([&] { return meta(AppMetaStore::kScrubV1Done).has_value(); }));
    CredentialSweeper& sweeper = container.read(credentialSweeperProvider);
    const CredentialSweepResult result = runTask(sweeper.run().wait());
    // This platform lists no conflict copies.
    EXPECT_EQ(result.conflictCopies, (ConflictCopiesSweep{0, 0, 0, 0, false}));
    EXPECT_FALSE(result.pending());
    container.dispose();
}

TEST(RunCredentialSweepAfterFirstFrameTest, ARegistryWithoutADatabaseIsLoggedNotThrown) {
    ProviderContainer container;
    EXPECT_NO_THROW(runCredentialSweepAfterFirstFrame(container));
    EXPECT_FALSE(container.exists(credentialSweeperProvider));
}

TEST(AppMayBeInUseTest, OnlyTheBackgroundStatesAllowAVacuum) {
    EXPECT_TRUE(appMayBeInUse(std::nullopt));
    EXPECT_TRUE(appMayBeInUse(AppLifecycleState::resumed));
    EXPECT_TRUE(appMayBeInUse(AppLifecycleState::detached));
    EXPECT_FALSE(appMayBeInUse(AppLifecycleState::inactive));
    EXPECT_FALSE(appMayBeInUse(AppLifecycleState::hidden));
    EXPECT_FALSE(appMayBeInUse(AppLifecycleState::paused));
}

TEST(CredentialSweepResultTest, PendingWhenAnyPartLeftWork) {
    struct Case {
        const char* name;
        std::function<void(CredentialSweepResult&)> change;
        bool pending;
    };
    const Case cases[] = {
        {"nothing", [](CredentialSweepResult&) {}, false},
        {"migrated sources", [](CredentialSweepResult& r) { r.sources.migrated = 3; }, false},
        {"skipped source", [](CredentialSweepResult& r) { r.sources.skipped = 1; }, true},
        {"source conflict", [](CredentialSweepResult& r) { r.sources.conflicts = 1; }, true},
        {"skipped danmaku", [](CredentialSweepResult& r) { r.danmaku.skipped = 1; }, true},
        {"built-in danmaku", [](CredentialSweepResult& r) { r.danmaku.builtIn = 2; }, false},
        {"keys", [](CredentialSweepResult& r) { r.keys.pending = true; }, true},
        {"vacuum", [](CredentialSweepResult& r) { r.vacuumPending = true; }, true},
        {"vacuum given up", [](CredentialSweepResult& r) { r.vacuumGaveUp = true; }, false},
        {"copies",
         [](CredentialSweepResult& r) {
             r.conflictCopies = ConflictCopiesSweep{1, 0, 0, 0, true};
         },
         true},
        {"clean copies",
         [](CredentialSweepResult& r) {
             r.conflictCopies = ConflictCopiesSweep{1, 1, 0, 0, false};
         },
         false},
        {"failed step", [](CredentialSweepResult& r) { r.failed << QStringLiteral("scrub"); },
         true},
    };
    for (const Case& c : cases) {
        CredentialSweepResult result;
        c.change(result);
        EXPECT_EQ(result.pending(), c.pending) << c.name;
    }
}

} // namespace
} // namespace kestro::test
