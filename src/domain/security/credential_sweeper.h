#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/lifecycle/app_lifecycle_state.h"
#include "domain/security/legacy_secrets_scan.h"
#include "domain/security/side_channel_scrub.h"
#include "domain/security/vault_status.h"
#include "domain/security/vault_write_key.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/kestro_error.h"

namespace kestro {

class AppDatabase;
class CredentialVault;

// What the first legacy-secret migration achieved, for the security analytics.
struct CredentialsMigratedFacts {
    // Distinct sources that own sealed secrets.
    qint64 sources = 0;
    // At least one sealed comment-server secret exists.
    bool hadDanmaku = false;
    // A scrub in this process changed at least one row.
    bool scrubbed = false;

    bool operator==(const CredentialsMigratedFacts&) const = default;
};

enum class VacuumVerdict { allowed, inUse, busy, shortOfSpace, spaceUnknown };

// "allowed", "inUse", ...
QString nameOf(VacuumVerdict verdict);

// The database file to be compacted does not exist.
class DatabaseFileMissingError : public KestroError {
public:
    using KestroError::KestroError;
};

// Whether the device allows a VACUUM now: never while the user may be looking at the app or
// playback or downloads run, and only with free space of at least twice the file's size.
struct DeviceVacuumGate {
    std::function<bool()> appInUse;
    std::function<bool()> appBusy;
    std::function<QCoro::Task<QString>()> databaseFile;
    // Free bytes of the volume holding the directory, or nothing when unknown.
    std::function<QCoro::Task<std::optional<qint64>>(QString directory)> availableBytes;

    QCoro::Task<VacuumVerdict> check() const;
};

// The owners of legacy plaintext secrets over one database and its vault: the sources and the
// comment servers. Their subsystems provide these; an unset operation answers nothing done
// (a migration of all counts 0, a scan of 0 rows).
struct LegacySecretOwners {
    std::function<QCoro::Task<LegacySecretsSweep>()> migrateSources;
    std::function<QCoro::Task<LegacySecretsScan>()> scanSources;
    std::function<QCoro::Task<LegacyHeaderSweep>()> migrateDanmaku;
    std::function<QCoro::Task<LegacySecretsScan>()> scanDanmaku;
    // Releases whatever the owners hold over the database.
    std::function<QCoro::Task<>()> dispose;
};

// The outcome of one sweep of the database's conflict copies.
struct ConflictCopiesSweep {
    qint64 found = 0;
    // Copies whose sweep ran (ended clean or still pending).
    qint64 swept = 0;
    qint64 upToDate = 0;
    // Copies that could not be opened.
    qint64 skipped = 0;
    // A copy is still pending or waiting, or the copies could not be listed.
    bool pending = false;

    bool operator==(const ConflictCopiesSweep&) const = default;
    // "ConflictCopiesSweep(found: 0, swept: 0, upToDate: 0, skipped: 0, pending: false)"
    QString toString() const;
};

struct CredentialSweepResult {
    LegacySecretsSweep sources;
    LegacyHeaderSweep danmaku;
    VaultKeyMaintenance keys;
    // Sealed secret rows deleted because their owner is gone.
    qint64 orphans = 0;
    std::optional<SideChannelScrubResult> scrub;
    bool vacuumed = false;
    // A VACUUM is still wanted and was not given up.
    bool vacuumPending = false;
    // A VACUUM is wanted but its attempts are used up.
    bool vacuumGaveUp = false;
    std::optional<ConflictCopiesSweep> conflictCopies;
    // Names of the steps that failed, in run order.
    QStringList failed;

    // Work is left for a later run.
    bool pending() const;
    bool operator==(const CredentialSweepResult&) const = default;
    QString toString() const;
};

// The vault's background janitor over one database: moves plaintext secrets into the vault,
// reseals and reclaims keys, deletes secrets whose owner is gone, scrubs side channels once,
// compacts the file when a step asked for it and the device allows it, and sweeps conflict
// copies. Each step stands alone: a failing step is recorded and the run goes on. Lives on the
// UI thread.
class CredentialSweeper : public std::enable_shared_from_this<CredentialSweeper> {
public:
    static constexpr const char* kLogTag = "CredentialSweeper";
    // VACUUMs started per "vacuum_pending" marker before the sweeper gives up.
    static constexpr int kVacuumAttemptLimit = 3;

    struct Config {
        LegacySecretOwners owners;
        DeviceVacuumGate gate;
        // Off for conflict copies, whose keys belong to the live library.
        bool keyMaintenance = true;
        // Receives the facts of the first completed migration; absent for conflict copies.
        std::function<QCoro::Task<>(CredentialsMigratedFacts)> report;
        // The conflict-copy sweep and whether copies still hold keys; live database only.
        std::function<QCoro::Task<ConflictCopiesSweep>()> conflictCopySweep;
        std::function<QCoro::Task<bool>()> holdsKeys;
    };

    CredentialSweeper(AppDatabase& db, CredentialVault& vault, Config config);
    ~CredentialSweeper();

    // Single flight: while a run is in flight, asks it for one more pass (taken only when the
    // pass in flight ends pending) and answers its future.
    SharedFuture<CredentialSweepResult> run();

    // "vacuum_pending" is set and fewer than three VACUUMs were started for it.
    static QCoro::Task<bool> vacuumDue(AppDatabase& db);

    // Runs again when the last result was pending or a run is in flight; otherwise nothing.
    void nudge();
    bool lastResultPending() const { return lastResultPending_; }
    bool running() const { return inFlight_.has_value(); }

    // Keeps the object that calls nudge() (the live sweeper's triggers) until dispose().
    void attachTriggers(std::unique_ptr<QObject> triggers);
    // Drops the triggers; a run in flight finishes. Idempotent.
    void dispose();

private:
    struct VacuumOutcome {
        bool vacuumed = false;
        bool pending = false;
        bool gaveUp = false;
    };

    QCoro::Task<CredentialSweepResult> runLoop();
    QCoro::Task<CredentialSweepResult> runOnce();
    template <typename T>
    QCoro::Task<T> step(QString name, std::function<QCoro::Task<T>()> work, T fallback);
    QCoro::Task<VaultKeyMaintenance> keysStep();
    QCoro::Task<qint64> orphansStep();
    QCoro::Task<std::optional<SideChannelScrubResult>> scrubStep();
    QCoro::Task<VacuumOutcome> vacuumStep();
    QCoro::Task<std::optional<ConflictCopiesSweep>> conflictCopiesStep();
    QCoro::Task<> vacuum();
    QCoro::Task<bool> reportStep();

    AppDatabase& db_;
    CredentialVault& vault_;
    Config config_;
    std::optional<SharedFuture<CredentialSweepResult>> inFlight_;
    QStringList failed_; // of the pass in flight
    bool runAgain_ = false;
    bool lastResultPending_ = false;
    bool migrationReported_ = false;
    bool scrubChanged_ = false;
    std::unique_ptr<QObject> triggers_;
};

// The lifecycle states in which the user may be looking at the app: no state yet, resumed and
// detached. A VACUUM therefore runs only while the app is in the background.
bool appMayBeInUse(std::optional<AppLifecycleState> state);
// Asks the probe whether playback or downloads run; no probe answers false, a probe that
// throws answers true.
bool appIsBusy(const std::function<bool()>& probe);

// Nudges a sweeper on every app lifecycle change and whenever the vault's status reaches the
// open phase, so pending work is retried.
class CredentialSweepTriggers : public QObject {
public:
    CredentialSweepTriggers(CredentialSweeper& sweeper, CredentialVault& vault);

    void onLifecycleState(AppLifecycleState state);
    void onVaultStatus(const VaultStatus& status);

private:
    CredentialSweeper& sweeper_;
};

} // namespace kestro
