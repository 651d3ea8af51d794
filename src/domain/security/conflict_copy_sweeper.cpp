/*
 * Sweeps old-style secrets out of conflict copies of the database, one copy after another. Each
 * copy is opened, probed and scanned; if work is due, the live vault's key rows are copied into it
 * and a CredentialSweeper runs on it with a vault made for that copy. The keys are checked in the
 * live vault before anything is written to the copy. A failure in one copy is logged and becomes
 * that copy's outcome, so the remaining copies still get their turn.
 */
#include "domain/security/conflict_copy_sweeper.h"

#include <algorithm>

#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/app_meta_store.h"
#include "data/database/daos/vault_dao.h"
#include "domain/security/credential_vault.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kConflictCopySweeperTag = QString::fromLatin1(ConflictCopySweeper::kLogTag);
const QString kScrubDoneKey = QString::fromLatin1(AppMetaStore::kScrubV1Done);

QCoro::Task<QString> readyText(QString text) {
    co_return text;
}

// An owner without a scan function contributes a default result. The function is taken by
// reference, which works because the caller awaits at once and keeps the owners alive in its own
// frame.
QCoro::Task<LegacySecretsScan> scanOf(const std::function<QCoro::Task<LegacySecretsScan>()>& scan) {
    if (!scan)
        co_return LegacySecretsScan{};
    QCoro::Task<LegacySecretsScan> task = scan();
    const LegacySecretsScan found = co_await std::move(task);
    co_return found;
}

// Closing never changes a copy's outcome.
QCoro::Task<> closeCopy(AppDatabase& copy) {
    QString failureType;
    try {
        co_await copy.close();
        co_return;
    } catch (...) {
        failureType = currentExceptionTypeName();
    }
    fileLog().info(kConflictCopySweeperTag,
                   QStringLiteral("closing a conflict copy failed: ") + failureType);
}

// Replaces the copy's whole key table and does not merge. The caller holds the live vault's lock
// around this.
QCoro::Task<> copyKeyRecords(AppDatabase& liveDb, AppDatabase& copy) {
    std::vector<VaultKeyRow> rows = co_await liveDb.vaultDao().allKeys();
    co_await copy.vaultDao().replaceAllKeys(std::move(rows));
}

} // namespace

ConflictCopySweeper::ConflictCopySweeper(AppDatabase& liveDb, CredentialVault& liveVault,
                                         CopyLister lister, CopyOpener opener, GateMaker gateMaker,
                                         OwnersMaker ownersMaker)
    : liveDb_(liveDb), liveVault_(liveVault), lister_(std::move(lister)),
      opener_(std::move(opener)), gateMaker_(std::move(gateMaker)),
      ownersMaker_(std::move(ownersMaker)) {}

DeviceVacuumGate ConflictCopySweeper::copyGate(
    QString file, std::function<bool()> appBusy,
    std::function<QCoro::Task<std::optional<qint64>>(QString)> availableBytes) {
    DeviceVacuumGate gate;
    // A copy is reported as not in use by the app, while appBusy remains the caller's own test.
    // The gate is given the copy's path, not the live database's.
    gate.appInUse = [] { return false; };
    gate.appBusy = std::move(appBusy);
    gate.databaseFile = [file = std::move(file)] { return readyText(file); };
    gate.availableBytes = std::move(availableBytes);
    return gate;
}

QCoro::Task<ConflictCopiesSweep> ConflictCopySweeper::run() {
    QStringList copies;
    QString failureType;
    bool listed = true;
    try {
        if (lister_) {
            QCoro::Task<QStringList> listing = lister_();
            copies = co_await std::move(listing);
        }
    } catch (...) {
        listed = false;
        failureType = currentExceptionTypeName();
    }
    ConflictCopiesSweep sweep;
    if (!listed) {
        fileLog().warning(kConflictCopySweeperTag,
                          QStringLiteral("conflict copies could not be listed: ") + failureType);
        // Without this, a failed listing would look the same as having no copies, since found is 0
        // in both cases.
        sweep.pending = true;
        co_return sweep;
    }
    sweep.found = copies.size();
    for (const QString& file : copies) {
        const CopyOutcome outcome = co_await sweepOne(file);
        // A waiting copy sets pending but has no counter, so the counts need not add up to found.
        // Four copies that end as swept, sweptPending, skipped and waiting give found 4, swept 2,
        // skipped 1 and pending true.
        switch (outcome) {
        case CopyOutcome::swept:
            ++sweep.swept;
            break;
        case CopyOutcome::sweptPending:
            ++sweep.swept;
            sweep.pending = true;
            break;
        case CopyOutcome::upToDate:
            ++sweep.upToDate;
            break;
        // A copy that cannot be opened does not set pending, so it alone does not mark the sweep
        // as unfinished.
        case CopyOutcome::skipped:
            ++sweep.skipped;
            break;
        case CopyOutcome::waiting:
            sweep.pending = true;
            break;
        }
    }
    if (sweep.found > 0)
        fileLog().info(kConflictCopySweeperTag, sweep.toString());
    co_return sweep;
}

// Only asks whether copies exist and opens none of them. With no lister the answer is false.
QCoro::Task<bool> ConflictCopySweeper::holdsKeys() {
    QString failureType;
    try {
        QStringList copies;
        if (lister_) {
            QCoro::Task<QStringList> listing = lister_();
            copies = co_await std::move(listing);
        }
        co_return !copies.isEmpty();
    } catch (...) {
        failureType = currentExceptionTypeName();
    }
    fileLog().info(kConflictCopySweeperTag,
                   QStringLiteral("conflict copies could not be listed, keeping retired keys: ") +
                       failureType);
    // When the listing fails the answer is true: wrongly keeping a retired key costs little, while
    // a copy may still need it.
    co_return true;
}

QCoro::Task<ConflictCopySweeper::CopyOutcome> ConflictCopySweeper::sweepOne(QString file) {
    std::unique_ptr<AppDatabase> copy;
    QString failureType;
    try {
        copy = opener_(file);
        // A null result joins the path of an opener that throws, so both end as a skipped copy.
        if (!copy)
            throw KestroError(QStringLiteral("no database object for the copy"));
    } catch (...) {
        failureType = currentExceptionTypeName();
    }
    if (!copy) {
        fileLog().info(kConflictCopySweeperTag,
                       QStringLiteral("a conflict copy is left as it is: ") + failureType);
        co_return CopyOutcome::skipped;
    }
    // The first statement opens the connection; an unknown schema version is refused here.
    bool opened = true;
    try {
        auto probe = [](DbConnection& c) { c.select(QStringLiteral("SELECT 1")); };
        co_await copy->run(std::move(probe));
    } catch (...) {
        opened = false;
        failureType = currentExceptionTypeName();
    }
    // The failure is carried out of the handler in a flag because C++ does not allow co_await
    // inside a catch block, and the copy still has to be closed.
    if (!opened) {
        fileLog().info(kConflictCopySweeperTag,
                       QStringLiteral("a conflict copy is left as it is: ") + failureType);
        co_await closeCopy(*copy);
        co_return CopyOutcome::skipped;
    }
    // Failures while sweeping come back as an outcome, so the close below is still reached after
    // them.
    const CopyOutcome outcome = co_await sweepOpened(*copy, file);
    co_await closeCopy(*copy);
    co_return outcome;
}

QCoro::Task<ConflictCopySweeper::CopyOutcome> ConflictCopySweeper::sweepOpened(AppDatabase& copy,
                                                                               QString file) {
    // Declared outside the try block so that the clean-up at the end can reach whatever had been
    // made when a step failed.
    std::unique_ptr<CredentialVault> vault;
    LegacySecretOwners owners;
    CopyOutcome outcome = CopyOutcome::waiting;
    bool failed = false;
    QString failureType;
    QString failure;
    try {
        vault = liveVault_.forConflictCopy(copy.vaultDao());
        if (ownersMaker_)
            owners = ownersMaker_(copy, *vault);

        const LegacySecretsScan sources = co_await scanOf(owners.scanSources);
        const LegacySecretsScan danmaku = co_await scanOf(owners.scanDanmaku);
        const LegacySecretsScan scan = sources + danmaku;
        AppMetaStore meta(copy);
        const std::optional<QString> scrubDone = co_await meta.read(kScrubDoneKey);
        const bool vacuumDue = co_await CredentialSweeper::vacuumDue(copy);

        // All three conditions are needed. A copy with no old rows but without the done mark, or
        // with a vacuum still due, goes through the sweeper. Only the presence of the mark counts,
        // not its text.
        if (scan.rows == 0 && scrubDone && !vacuumDue) {
            outcome = CopyOutcome::upToDate;
        } else if (!co_await prepareLiveKeys(scan.classes)) {
            outcome = CopyOutcome::waiting;
        } else {
            // Under the live vault's lock no key of the live table changes while it is copied.
            auto copyKeys = [this, &copy](VaultWriter&) { return copyKeyRecords(liveDb_, copy); };
            QCoro::Task<> copying = liveVault_.exclusive(std::move(copyKeys));
            co_await std::move(copying);

            // The live vault's lock covers only the copying of the keys; the longer sweep runs
            // after exclusive has finished.
            CredentialSweeper::Config config;
            config.owners = owners;
            if (gateMaker_)
                config.gate = gateMaker_(file);
            config.keyMaintenance = false;
            // This local pointer stays in the coroutine's frame until the result has arrived, so
            // the sweeper outlives its run.
            const auto sweeper =
                std::make_shared<CredentialSweeper>(copy, *vault, std::move(config));
            const SharedFuture<CredentialSweepResult> running = sweeper->run();
            const CredentialSweepResult result = co_await running;
            outcome = result.pending() ? CopyOutcome::sweptPending : CopyOutcome::swept;
        }
    } catch (...) {
        failed = true;
        failureType = currentExceptionTypeName();
        failure = describeException(std::current_exception());
    }
    if (failed) {
        fileLog().error(kConflictCopySweeperTag,
                        QStringLiteral("a conflict copy was not swept: ") + failureType, failure);
        // Reported as waiting, so run() marks the whole sweep as pending and does not count this
        // copy as done.
        outcome = CopyOutcome::waiting;
    }

    // Release goes from the inside out: the owners were made with the vault, so they are disposed
    // of first, then the vault, and the caller closes the database last. A failure here is logged
    // but leaves the outcome as it was.
    bool released = true;
    try {
        if (owners.dispose) {
            QCoro::Task<> disposing = owners.dispose();
            co_await std::move(disposing);
        }
    } catch (...) {
        released = false;
        failureType = currentExceptionTypeName();
    }
    if (!released)
        fileLog().info(kConflictCopySweeperTag,
                       QStringLiteral("closing a conflict copy failed: ") + failureType);
    // The pointer is null when making the vault was the step that failed.
    if (vault)
        vault->dispose();
    co_return outcome;
}

// Answers whether the live vault can supply a write key for each class found in the copy. It runs
// before the key rows are copied, so a refusal leaves the copy unchanged.
QCoro::Task<bool> ConflictCopySweeper::prepareLiveKeys(std::vector<SecretClass> classes) {
    // No old secrets means no keys are needed, so a copy that lacks only its mark or a vacuum goes
    // ahead without opening the live vault.
    if (classes.empty())
        co_return true;
    const SharedFuture<void> opened = liveVault_.open();
    co_await opened;
    const VaultStatus status = liveVault_.status();
    if (status.phase != VaultPhase::open)
        co_return false;
    // Goes through all classes before the first write key is requested. With two classes where
    // only the second has an unavailable current key, the method ends here and asks for neither.
    for (SecretClass secretClass : classes) {
        // Only the current key of the class can block it; an unavailable older key does not. A
        // class without any key passes and is decided by the writeKey call below.
        const bool waiting =
            std::any_of(status.keys.begin(), status.keys.end(), [secretClass](const auto& key) {
                return key.secretClass == secretClass && key.isCurrent &&
                       key.health == VaultKeyHealth::unavailable;
            });
        if (waiting) {
            fileLog().info(kConflictCopySweeperTag, QStringLiteral("waiting for the ") +
                                                        toWire(secretClass) +
                                                        QStringLiteral(" key of the live library"));
            co_return false;
        }
    }
    for (SecretClass secretClass : classes) {
        std::optional<VaultUnavailableReason> refused;
        // The key itself is discarded, as only its availability matters here. Other exception
        // types pass through to sweepOpened, which logs them as errors and also answers waiting.
        try {
            QCoro::Task<VaultWriteKey> writeKey = liveVault_.writeKey(secretClass);
            co_await std::move(writeKey);
        } catch (const VaultUnavailableException& e) {
            refused = e.reason;
        }
        if (refused) {
            fileLog().info(kConflictCopySweeperTag,
                           QStringLiteral("the ") + toWire(secretClass) +
                               QStringLiteral(" key of the live library is not usable: ") +
                               nameOf(*refused));
            co_return false;
        }
    }
    co_return true;
}

} // namespace kestro
