/*
 * Cleans up one database's stored credentials in a fixed order of steps and answers with a result
 * that tells whether work is left. run() starts runLoop(), which repeats runOnce() while another
 * pass was asked for and the last one ended pending. A step goes through step(), which logs an
 * exception, notes the step's name in failed_ and hands back a fallback, so later steps still run.
 * The pending flag also lets nudge(), called by the triggers, decide whether to start again. The
 * flags that tie these together have no lock, so the calls belong on one thread.
 */
#include "domain/security/credential_sweeper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include "core/formatting/bool_text.h"
#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/app_meta_store.h"
#include "data/database/daos/vault_dao.h"
#include "data/database/row_reader.h"
#include "domain/security/credential_vault.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

const QString kCredentialSweeperTag = QString::fromLatin1(CredentialSweeper::kLogTag);
const QString kVacuumPendingKey = QString::fromLatin1(AppMetaStore::kVacuumPending);
const QString kVacuumAttemptsKey = QString::fromLatin1(AppMetaStore::kVacuumAttempts);
const QString kMigratedAtKey = QString::fromLatin1(AppMetaStore::kCredentialsMigratedAt);

// A missing or unparsable count is no attempt yet.
qint64 attemptsOf(const std::optional<QString>& text) {
    if (!text)
        return 0;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    // Text such as "2" gives 2, while "abc" clears ok and gives 0, so a damaged count allows new
    // attempts instead of blocking them.
    return ok ? value : 0;
}

} // namespace

QString nameOf(VacuumVerdict verdict) {
    switch (verdict) {
    case VacuumVerdict::allowed:
        return QStringLiteral("allowed");
    case VacuumVerdict::inUse:
        return QStringLiteral("inUse");
    case VacuumVerdict::busy:
        return QStringLiteral("busy");
    case VacuumVerdict::shortOfSpace:
        return QStringLiteral("shortOfSpace");
    case VacuumVerdict::spaceUnknown:
        return QStringLiteral("spaceUnknown");
    }
    return {};
}

// Asks the two cheap probes first and looks at the file and the volume only when both pass. An
// unset probe counts as not in use or not busy. A probe that throws here leaves check() with its
// exception, because the try block starts later; in a sweep that fails the vacuum step.
QCoro::Task<VacuumVerdict> DeviceVacuumGate::check() const {
    if (appInUse && appInUse())
        co_return VacuumVerdict::inUse;
    if (appBusy && appBusy())
        co_return VacuumVerdict::busy;
    QString failureType;
    try {
        QCoro::Task<QString> fileTask = databaseFile();
        const QString file = co_await std::move(fileTask);
        const QFileInfo info(file);
        // Caught by the handler below, so a missing file ends as spaceUnknown with this error's
        // type in the log.
        if (!info.isFile())
            throw DatabaseFileMissingError(QStringLiteral("the database file does not exist"));
        const qint64 length = info.size();
        QCoro::Task<std::optional<qint64>> freeTask = availableBytes(info.absolutePath());
        const std::optional<qint64> free = co_await std::move(freeTask);
        if (!free)
            co_return VacuumVerdict::spaceUnknown;
        // A file of 300 MB needs 600 MB free: exactly 600 passes, one byte less is shortOfSpace.
        if (*free < 2 * length)
            co_return VacuumVerdict::shortOfSpace;
        co_return VacuumVerdict::allowed;
    } catch (...) {
        failureType = currentExceptionTypeName();
    }
    fileLog().info(kCredentialSweeperTag, QStringLiteral("free space unknown: ") + failureType);
    co_return VacuumVerdict::spaceUnknown;
}

QString ConflictCopiesSweep::toString() const {
    return QStringLiteral(
               "ConflictCopiesSweep(found: %1, swept: %2, upToDate: %3, skipped: %4, pending: %5)")
        .arg(found)
        .arg(swept)
        .arg(upToDate)
        .arg(skipped)
        .arg(boolText(pending));
}

// A VACUUM that was given up does not count here, so it cannot keep the sweeper running again and
// again. One failed step is enough to make the result pending, even when its fallback counts are
// all zero.
bool CredentialSweepResult::pending() const {
    return sources.skipped + sources.conflicts >= 1 || danmaku.skipped + danmaku.conflicts >= 1 ||
           keys.pending || vacuumPending || (conflictCopies && conflictCopies->pending) ||
           !failed.isEmpty();
}

QString CredentialSweepResult::toString() const {
    // Only numbers go through arg(); the nested texts are appended afterwards, so a percent sign
    // in them is never taken for a placeholder. Skipped or conflicting danmaku entries make the
    // result pending but are not shown in this line.
    QString text = QStringLiteral("CredentialSweepResult(sources: %1 migrated/%2 skipped/%3 "
                                  "conflicts, danmaku: %4+%5 builtin, ")
                       .arg(sources.migrated)
                       .arg(sources.skipped)
                       .arg(sources.conflicts)
                       .arg(danmaku.migrated)
                       .arg(danmaku.builtIn);
    text += keys.toString();
    text += QStringLiteral(", orphans: ") + QString::number(orphans);
    text += QStringLiteral(", scrub: ") + (scrub ? scrub->toString() : QStringLiteral("null"));
    text += QStringLiteral(", vacuumed: ") + boolText(vacuumed);
    text += QStringLiteral(", vacuumPending: ") + boolText(vacuumPending);
    text += QStringLiteral(", vacuumGaveUp: ") + boolText(vacuumGaveUp);
    text += QStringLiteral(", conflictCopies: ") +
            (conflictCopies ? conflictCopies->toString() : QStringLiteral("null"));
    text +=
        QStringLiteral(", failed: [") + failed.join(QStringLiteral(", ")) + QStringLiteral("])");
    return text;
}

CredentialSweeper::CredentialSweeper(AppDatabase& db, CredentialVault& vault, Config config)
    : db_(db), vault_(vault), config_(std::move(config)) {}

CredentialSweeper::~CredentialSweeper() = default;

SharedFuture<CredentialSweepResult> CredentialSweeper::run() {
    if (inFlight_) {
        // A flag, not a counter: five calls during one pass ask for a single further pass.
        runAgain_ = true;
        return *inFlight_;
    }
    SharedFuture<CredentialSweepResult> future =
        SharedFuture<CredentialSweepResult>::fromTask(runLoop());
    // A loop that already ended has cleared nothing yet; keep only a future still running.
    if (!future.isFinished())
        inFlight_ = future;
    return future;
}

QCoro::Task<CredentialSweepResult> CredentialSweeper::runLoop() {
    // A sweeper owned by the registry stays alive until its run has ended.
    const std::shared_ptr<CredentialSweeper> keepAlive = weak_from_this().lock();
    CredentialSweepResult result;
    do {
        // Cleared before the pass starts, so a request that arrives while the pass is suspended
        // survives until the loop condition reads it.
        runAgain_ = false;
        result = co_await runOnce();
    } while (runAgain_ && result.pending());
    // Cleared before the result is handed out, so a caller resumed by the future can start a fresh
    // run instead of getting this one again.
    inFlight_.reset();
    co_return result;
}

// Awaits one piece of work and turns any exception into the fallback. The names collect in
// failed_, which the whole pass shares, so steps have to run one after another to keep run order.
template <typename T>
QCoro::Task<T> CredentialSweeper::step(QString name, std::function<QCoro::Task<T>()> work,
                                       T fallback) {
    // An operation that was not provided is no failure: the fallback is answered and nothing is
    // added to failed_.
    if (!work)
        co_return fallback;
    QString failureType;
    QString failure;
    try {
        QCoro::Task<T> task = work();
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        failureType = currentExceptionTypeName();
        // Has to be taken inside the handler, where the exception is still the current one; the
        // logging below needs only the two texts.
        failure = describeException(std::current_exception());
    }
    failed_.append(name);
    fileLog().error(kCredentialSweeperTag,
                    QStringLiteral("step ") + name + QStringLiteral(" failed: ") + failureType,
                    failure);
    co_return fallback;
}

QCoro::Task<CredentialSweepResult> CredentialSweeper::runOnce() {
    // An open that fails is not thrown here, since the vault records it in its phase. The steps
    // then meet a failed vault and report pending or failed work themselves.
    const SharedFuture<void> opened = vault_.open();
    co_await opened;
    failed_.clear();
    CredentialSweepResult result;

    auto sources = step<LegacySecretsSweep>(QStringLiteral("sources"),
                                            config_.owners.migrateSources, LegacySecretsSweep{});
    result.sources = co_await std::move(sources);

    auto danmaku = step<LegacyHeaderSweep>(QStringLiteral("danmaku"), config_.owners.migrateDanmaku,
                                           LegacyHeaderSweep{});
    result.danmaku = co_await std::move(danmaku);

    // When key maintenance is off, result.keys keeps its default value and adds nothing to
    // failed_.
    if (config_.keyMaintenance) {
        std::function<QCoro::Task<VaultKeyMaintenance>()> work = [this] { return keysStep(); };
        auto keys = step<VaultKeyMaintenance>(QStringLiteral("keys"), std::move(work),
                                              VaultKeyMaintenance{0, 0, false});
        result.keys = co_await std::move(keys);
    }

    {
        // Runs after the key step, so a retired key whose last rows are deleted here is seen as
        // unreferenced by the key step of a later pass.
        std::function<QCoro::Task<qint64>()> work = [this] { return orphansStep(); };
        auto orphans = step<qint64>(QStringLiteral("orphans"), std::move(work), 0);
        result.orphans = co_await std::move(orphans);
    }

    {
        std::function<QCoro::Task<std::optional<SideChannelScrubResult>>()> work = [this] {
            return scrubStep();
        };
        auto scrub = step<std::optional<SideChannelScrubResult>>(QStringLiteral("scrub"),
                                                                 std::move(work), std::nullopt);
        result.scrub = co_await std::move(scrub);
    }

    {
        // Comes after the steps that change rows, so a marker they leave in this pass is already
        // read in this pass.
        std::function<QCoro::Task<VacuumOutcome>()> work = [this] { return vacuumStep(); };
        // A failed VACUUM step is still wanted, so the triggers retry it.
        auto vacuumed = step<VacuumOutcome>(QStringLiteral("vacuum"), std::move(work),
                                            VacuumOutcome{false, true, false});
        const VacuumOutcome outcome = co_await std::move(vacuumed);
        result.vacuumed = outcome.vacuumed;
        result.vacuumPending = outcome.pending;
        result.vacuumGaveUp = outcome.gaveUp;
    }

    if (config_.conflictCopySweep) {
        std::function<QCoro::Task<std::optional<ConflictCopiesSweep>>()> work = [this] {
            return conflictCopiesStep();
        };
        auto copies = step<std::optional<ConflictCopiesSweep>>(QStringLiteral("conflict_copies"),
                                                               std::move(work), std::nullopt);
        result.conflictCopies = co_await std::move(copies);
    }

    // Copied before the report step runs, so a failing report is logged but does not make this
    // result pending.
    result.failed = failed_;
    lastResultPending_ = result.pending();
    fileLog().info(kCredentialSweeperTag, result.toString());

    // The failed names are checked as well as the counts, because a failed migration answers its
    // fallback of zero skipped and zero conflicts and would otherwise look complete.
    const bool migrationsClean = !failed_.contains(QStringLiteral("sources")) &&
                                 !failed_.contains(QStringLiteral("danmaku")) &&
                                 result.sources.skipped + result.sources.conflicts == 0 &&
                                 result.danmaku.skipped + result.danmaku.conflicts == 0;
    if (migrationsClean && !migrationReported_) {
        // Attempted once per sweeper, even when there was nothing to report.
        migrationReported_ = true;
        std::function<QCoro::Task<bool>()> work = [this] { return reportStep(); };
        auto report = step<bool>(QStringLiteral("report"), std::move(work), false);
        co_await std::move(report);
    }
    co_return result;
}

// Without a holdsKeys callback, retired keys may be reclaimed. If the callback throws, maintenance
// is not started at all and the step counts as failed, so no key is dropped on an unknown answer.
QCoro::Task<VaultKeyMaintenance> CredentialSweeper::keysStep() {
    bool holds = false;
    if (config_.holdsKeys) {
        QCoro::Task<bool> query = config_.holdsKeys();
        holds = co_await std::move(query);
    }
    // A retired key stays while a conflict copy may still need it.
    QCoro::Task<VaultKeyMaintenance> maintenance = vault_.resealAndReclaim(!holds);
    const VaultKeyMaintenance outcome = co_await std::move(maintenance);
    co_return outcome;
}

// Calls the callback without testing it; runOnce() enters this step only when conflictCopySweep is
// set.
QCoro::Task<std::optional<ConflictCopiesSweep>> CredentialSweeper::conflictCopiesStep() {
    QCoro::Task<ConflictCopiesSweep> task = config_.conflictCopySweep();
    const ConflictCopiesSweep copies = co_await std::move(task);
    co_return copies;
}

QCoro::Task<qint64> CredentialSweeper::orphansStep() {
    VaultDao& dao = db_.vaultDao();
    // The writer handle goes unused because deleting needs no key. The lambda is no coroutine
    // itself: it passes on the DAO's task, which runs inside the vault's exclusive section.
    auto body = [&dao](VaultWriter&) -> QCoro::Task<qint64> { return dao.deleteOrphanSecrets(); };
    QCoro::Task<qint64> task = vault_.exclusive(std::move(body));
    const qint64 deleted = co_await std::move(task);
    co_return deleted;
}

QCoro::Task<std::optional<SideChannelScrubResult>> CredentialSweeper::scrubStep() {
    SideChannelScrub scrub(db_);
    QCoro::Task<SideChannelScrubResult> task = scrub.run();
    const SideChannelScrubResult outcome = co_await std::move(task);
    // Never set back to false, because the report may come in a later pass than the scrub. If pass
    // one changes 4 rows but skips a source, and pass two changes none, the report still says
    // scrubbed.
    if (outcome.mediaRefs + outcome.downloads >= 1)
        scrubChanged_ = true;
    co_return outcome;
}

// Compacts the database when the pending marker is set, attempts are left and the gate agrees. No
// marker means nothing to do, used-up attempts mean gave up, and a refusal by the gate stays
// pending without costing an attempt.
QCoro::Task<CredentialSweeper::VacuumOutcome> CredentialSweeper::vacuumStep() {
    const AppMetaStore meta(db_);
    auto markers = [meta](DbConnection& c) {
        return std::make_pair(meta.read(c, kVacuumPendingKey), meta.read(c, kVacuumAttemptsKey));
    };
    const auto [pending, attemptsText] = co_await db_.run(std::move(markers));
    if (!pending)
        co_return VacuumOutcome{false, false, false};
    // With a limit of 3, a stored "2" still allows a VACUUM and becomes "3" first. If that one
    // fails, the marker stays and the next pass finds 3 and gives up.
    const qint64 attempts = attemptsOf(attemptsText);
    if (attempts >= kVacuumAttemptLimit)
        co_return VacuumOutcome{false, false, true};
    QCoro::Task<VacuumVerdict> checking = config_.gate.check();
    const VacuumVerdict verdict = co_await std::move(checking);
    if (verdict != VacuumVerdict::allowed) {
        fileLog().info(kCredentialSweeperTag,
                       QStringLiteral("VACUUM postponed: ") + nameOf(verdict));
        co_return VacuumOutcome{false, true, false};
    }
    // Counted before the attempt, so a VACUUM that kills the process still counts.
    auto count = [meta, next = QString::number(attempts + 1)](DbConnection& c) {
        meta.write(c, kVacuumAttemptsKey, next);
    };
    co_await db_.run(std::move(count));
    co_await vacuum();
    // Marker and count go together in one transaction, so a marker set later cannot inherit the
    // old count and be given up too early.
    auto clear = [meta](DbConnection& c) {
        meta.remove(c, kVacuumPendingKey);
        meta.remove(c, kVacuumAttemptsKey);
    };
    co_await db_.transaction(std::move(clear));
    co_return VacuumOutcome{true, false, false};
}

// Goes through run() and not transaction(), since SQLite refuses VACUUM inside an open
// transaction. The connection's temp_store setting is changed for the duration and put back on
// success and on failure.
QCoro::Task<> CredentialSweeper::vacuum() {
    const Clock& clock = Clock::instance();
    auto body = [&clock](DbConnection& c) {
        const std::vector<SqlRow> rows = c.select(QStringLiteral("PRAGMA temp_store"));
        qint64 previous = 0;
        if (!rows.empty() && !rows.front().values().empty()) {
            if (const auto* value = std::get_if<qint64>(&rows.front().values().front()))
                previous = *value;
        }
        const QString restore = QStringLiteral("PRAGMA temp_store = ") + QString::number(previous);
        try {
            // The copy VACUUM builds goes to a file, not to memory.
            c.execute(QStringLiteral("PRAGMA temp_store = FILE"));
            const auto started = clock.monotonic();
            c.execute(QStringLiteral("VACUUM"));
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic() - started);
            fileLog().info(kCredentialSweeperTag,
                           QStringLiteral("VACUUM done in %1ms").arg(elapsed.count()));
        } catch (...) {
            // A failure to restore is only reported, so that the rethrow below still carries the
            // VACUUM's own error.
            try {
                c.execute(restore);
            } catch (...) {
                bestEffort(FailureLevel::debug, kCredentialSweeperTag,
                           QStringLiteral("Restoring after a failed VACUUM"));
            }
            throw;
        }
        c.execute(restore);
    };
    co_await db_.run(std::move(body));
}

// Sends the migration facts to the callback. Answers false without calling it when there is no
// receiver or the database has no migrated-at marker.
QCoro::Task<bool> CredentialSweeper::reportStep() {
    if (!config_.report)
        co_return false;
    const AppMetaStore meta(db_);
    auto counts = [meta](DbConnection& c) -> std::optional<std::pair<qint64, qint64>> {
        if (!meta.read(c, kMigratedAtKey))
            return std::nullopt;
        // Counts owners, not rows: one source with two sealed fields counts once.
        const auto sources = c.selectSingle(
            QStringLiteral(
                "SELECT COUNT(DISTINCT owner_id) AS n FROM credential_secrets WHERE scope = ?"),
            {sqlText(toWire(SecretScope::source))});
        const auto danmaku = c.selectSingle(
            QStringLiteral("SELECT COUNT(*) AS n FROM credential_secrets WHERE scope = ?"),
            {sqlText(toWire(SecretScope::danmakuServer))});
        return std::make_pair(sources ? RowReader(*sources).integer(QStringLiteral("n")) : 0,
                              danmaku ? RowReader(*danmaku).integer(QStringLiteral("n")) : 0);
    };
    const std::optional<std::pair<qint64, qint64>> found = co_await db_.run(std::move(counts));
    if (!found)
        co_return false;
    CredentialsMigratedFacts facts;
    facts.sources = found->first;
    facts.hadDanmaku = found->second >= 1;
    facts.scrubbed = scrubChanged_;
    QCoro::Task<> reporting = config_.report(facts);
    co_await std::move(reporting);
    co_return true;
}

// Applies the same two conditions as vacuumStep() but leaves the device gate out, so true does not
// mean that a VACUUM may run at this moment. A marker with a count of "3" gives false.
QCoro::Task<bool> CredentialSweeper::vacuumDue(AppDatabase& db) {
    const AppMetaStore meta(db);
    auto body = [meta](DbConnection& c) {
        return meta.read(c, kVacuumPendingKey).has_value() &&
               attemptsOf(meta.read(c, kVacuumAttemptsKey)) < kVacuumAttemptLimit;
    };
    const bool due = co_await db.run(std::move(body));
    co_return due;
}

void CredentialSweeper::nudge() {
    // While a run is in flight this only sets the flag for another pass; the future is dropped
    // because nobody waits for it here.
    if (lastResultPending_ || inFlight_)
        run();
}

void CredentialSweeper::attachTriggers(std::unique_ptr<QObject> triggers) {
    triggers_ = std::move(triggers);
}

void CredentialSweeper::dispose() {
    // Destroying the triggers also ends their signal connections; a second call finds nothing to
    // reset.
    triggers_.reset();
}

bool appMayBeInUse(std::optional<AppLifecycleState> state) {
    if (!state)
        return true;
    switch (*state) {
    case AppLifecycleState::resumed:
    case AppLifecycleState::detached:
        return true;
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
        return false;
    }
    // A value outside the enumerators counts as in use, which postpones the VACUUM.
    return true;
}

bool appIsBusy(const std::function<bool()>& probe) {
    if (!probe)
        return false;
    try {
        return probe();
    } catch (...) {
        // An unknown answer is taken as busy, so a failing probe delays the VACUUM instead of
        // letting it run during playback.
        return true;
    }
}

// Uses itself as the context of its connections, so they end with it. It keeps a plain reference,
// so the sweeper must outlive it, which holds when attachTriggers() gives it to that same sweeper.
CredentialSweepTriggers::CredentialSweepTriggers(CredentialSweeper& sweeper, CredentialVault& vault)
    : sweeper_(sweeper) {
    connect(&vault, &CredentialVault::statusChanged, this,
            [this](const VaultStatus& status) { onVaultStatus(status); });
    // In a process without a GUI application the cast gives null, and vault status changes are
    // then the only trigger.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this] {
            // The signal's own argument is ignored; the state is read anew, and without a known
            // state there is no nudge.
            if (const auto state = currentAppLifecycleState())
                onLifecycleState(*state);
        });
        connect(app, &QCoreApplication::aboutToQuit, this,
                [this] { onLifecycleState(AppLifecycleState::detached); });
    }
}

void CredentialSweepTriggers::onLifecycleState(AppLifecycleState) {
    // The state itself makes no difference here; whether the app is in the background is left to
    // the vacuum gate.
    sweeper_.nudge();
}

void CredentialSweepTriggers::onVaultStatus(const VaultStatus& status) {
    // Tests the phase of each status, not a change of phase, so a status sent during a run asks
    // that run for another pass.
    if (status.phase == VaultPhase::open)
        sweeper_.nudge();
}

} // namespace kestro
