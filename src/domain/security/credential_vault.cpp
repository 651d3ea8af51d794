/*
 * Holds the keys that seal stored secrets and decides which key of each class is used for writing.
 * Opening reads the key table, probes each usable row in the device key store and keeps the
 * outcome in keys_; read() then answers from that memory alone. Opening, retrying, maintenance and
 * reset hold mutex_ while they change keys_, and emitStatus() publishes the new state. Changes of
 * the current key go to the database first and to memory afterwards, so a failed write leaves the
 * entries as they were. A coroutine may resume after the vault is destroyed, which is what the
 * QPointer checks are for.
 */
#include "domain/security/credential_vault.h"

#include <QCoroTimer>
#include <QPointer>
#include <algorithm>
#include <array>
#include <openssl/rand.h>
#include <stdexcept>

#include "core/logging/file_log_service.h"
#include "data/database/daos/vault_dao.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

using namespace std::chrono_literals;

const QString kCredentialVaultTag = QString::fromLatin1(CredentialVault::kLogTag);
// A key row with another algorithm name is set aside by openBody() as unsupported.
const QString kAlg = QStringLiteral("A256GCM");
const QString kStateCurrent = QStringLiteral("current");
const QString kStateReclaiming = QStringLiteral("reclaiming");
// Promotion and resealing walk this list, so a class that is not in it gets neither.
constexpr std::array<SecretClass, 2> kClasses{SecretClass::portable, SecretClass::device};

// Cuts off the fraction: 1999 microseconds give 1.
std::int64_t wholeMillis(std::chrono::microseconds duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// Throws when the generator reports failure, because the buffer starts uninitialized and must not
// be used as a key or an identifier.
QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw KestroError(QStringLiteral("the secure random generator failed"));
    return bytes;
}

// Two hexadecimal digits per byte, lower case, high digit first.
QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

// Texts equal, or maps with the same names and values whatever their order.
bool sameValue(const SecretValue& a, const SecretValue& b) {
    // A text and a map are never equal, and std::get below relies on both sides holding the same
    // kind.
    if (a.index() != b.index())
        return false;
    if (const auto* text = std::get_if<QString>(&a))
        return *text == std::get<QString>(b);
    // Sorted copies, so the order in which the fields were stored does not matter and the
    // arguments stay untouched.
    auto left = std::get<SecretFields>(a);
    auto right = std::get<SecretFields>(b);
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    return left == right;
}

// Thrown where a vault coroutine resumes after the vault was destroyed: nothing of it is left to
// touch, so the work ends there and the open (or write) that waited fails with it.
class VaultGoneError final : public KestroError {
public:
    VaultGoneError() : KestroError(QStringLiteral("the vault was destroyed while it waited")) {}
};

// A QPointer turns null when its object is destroyed. Call this after an await and before the next
// use of a member; the pointer itself has to live in the coroutine, not in the vault.
void throwIfGone(const QPointer<CredentialVault>& self) {
    if (!self)
        throw VaultGoneError();
}

// Lets queued events run without giving up the vault's lock.
QCoro::Task<> yieldToEventLoop() {
    co_await QCoro::sleepFor(0ms);
}

} // namespace

// ---- the writer's handle

QCoro::Task<VaultWriteKey> VaultWriter::keyFor(SecretClass secretClass, bool replaceUnavailable) {
    return vault_->keyFor(secretClass, replaceUnavailable);
}

// ---- key entries

void CredentialVault::KeyEntry::setReady(const QByteArray& bytes) {
    // Builds the key from pointer and size, which makes a deep copy instead of sharing the buffer
    // of the key store's answer. The old reason and error are dropped, so a recovered key shows no
    // trace of its earlier failure.
    health = VaultKeyHealth::ready;
    dek = QByteArray(bytes.constData(), bytes.size());
    lostReason.reset();
    error.reset();
}

void CredentialVault::KeyEntry::setLost(VaultLostReason reason,
                                        std::optional<KeyStoreError> failure) {
    health = VaultKeyHealth::lost;
    // An entry that is not ready carries no key bytes, so nothing can seal or open with it by
    // mistake.
    dek.clear();
    lostReason = reason;
    if (failure)
        error = std::move(failure);
}

// Unlike a lost key, an unavailable one is probed again by retry() while the vault is open, and it
// keeps the automatic retry going.
void CredentialVault::KeyEntry::setUnavailable(KeyStoreError failure) {
    health = VaultKeyHealth::unavailable;
    dek.clear();
    lostReason.reset();
    error = std::move(failure);
}

// The entry must be ready, since dek is empty in the other states. Callers test the health first,
// so the exception marks a programming error.
VaultWriteKey CredentialVault::KeyEntry::writeKey() const {
    if (health != VaultKeyHealth::ready)
        throw std::logic_error("a write key needs a ready key");
    return VaultWriteKey{kid, secretClass, protection, dek};
}

int CredentialVault::KeyEntry::rank() const {
    // An unrecognized protection text gives -1, which is below rank 0.
    return protection ? rankOf(*protection) : -1;
}

// What leaves the vault in a status holds neither the kid nor the key bytes.
VaultKeyView CredentialVault::KeyEntry::view() const {
    return VaultKeyView{secretClass, protection, isCurrent, health, lostReason, secretRows};
}

// ---- construction

CredentialVault::CredentialVault(VaultDao& vaultDao, std::shared_ptr<DeviceKeyStore> keyStore,
                                 CancellableTimerStarter timers, QObject* parent)
    : CredentialVault(vaultDao, std::move(keyStore), std::move(timers),
                      Settings{true, true, {2000ms, 10000ms, 60000ms}}, parent) {}

// Only stores its arguments. Neither the database nor the key store is touched until open() is
// called.
CredentialVault::CredentialVault(VaultDao& vaultDao, std::shared_ptr<DeviceKeyStore> keyStore,
                                 CancellableTimerStarter timers, Settings settings, QObject* parent)
    : QObject(parent), vaultDao_(vaultDao), keyStore_(std::move(keyStore)),
      timers_(orQtTimers(std::move(timers))), ownsKeys_(settings.ownsKeys),
      allowFileFallback_(settings.allowFileFallback),
      autoRetryDelays_(std::move(settings.autoRetryDelays)) {}

// Stops the timer and the subscription but does not cancel suspended coroutines; those find out
// through their own QPointer.
CredentialVault::~CredentialVault() {
    dispose();
}

// The new vault shares this one's key store but reads the key table of the copy. Without ownership
// it does not create, promote or reclaim keys, and its empty delay list means that
// scheduleAutoRetry() never starts a timer. It has no parent, so the returned pointer is its only
// owner.
std::unique_ptr<CredentialVault> CredentialVault::forConflictCopy(VaultDao& conflictCopyDao) const {
    return std::unique_ptr<CredentialVault>(new CredentialVault(
        conflictCopyDao, keyStore_, timers_, Settings{false, false, {}}, nullptr));
}

// May be called more than once. Afterwards emitStatus() still updates status_ but sends no signal,
// and a retry that starts later returns at once.
void CredentialVault::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    autoRetryTimer_.reset();
    if (protectedDataSubscription_)
        disconnect(protectedDataSubscription_);
}

// ---- opening

SharedFuture<void> CredentialVault::open() {
    // The future is kept after it has finished, so later calls get the same answer without opening
    // again. retryTask() clears it after a failed open, which is the way to a second attempt.
    if (!opening_)
        opening_ = SharedFuture<void>::fromTask(openTask());
    return *opening_;
}

// Ends normally even when opening fails: the failure goes into phase_ and the log, and waiters
// must look at the phase. A vault destroyed meanwhile is the exception, and that error reaches
// them.
QCoro::Task<> CredentialVault::openTask() {
    const std::chrono::microseconds t0 = Clock::instance().monotonic();
    const QPointer<CredentialVault> self(this);
    // Subscribed before the first key is read, so a signal that comes while the keys are probed is
    // not missed.
    listenForProtectedData();
    bool failed = false;
    QString failure;
    QString failureType;
    try {
        QCoro::Task<AsyncMutex::Lease> locking = mutex_.lock();
        // The lease ends with the try block, so the receivers of the status signal run with the
        // lock free.
        AsyncMutex::Lease lease = co_await std::move(locking);
        throwIfGone(self);
        QCoro::Task<> opening = openBody();
        co_await std::move(opening);
    } catch (const VaultGoneError&) {
        // Rethrown untouched, because the code after the handlers uses members that no longer
        // exist.
        throw;
    } catch (const std::exception& e) {
        failed = true;
        failureType = currentExceptionTypeName();
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
        failureType = currentExceptionTypeName();
    }
    if (failed) {
        phase_ = VaultPhase::failed;
        fileLog().error(kCredentialVaultTag, QStringLiteral("open failed: ") + failureType,
                        failure);
    }
    emitStatus();
    const std::int64_t elapsed = wholeMillis(Clock::instance().monotonic() - t0);
    fileLog().info(kCredentialVaultTag,
                   QStringLiteral("opened in %1ms, %2 key reads in %3ms: %4")
                       .arg(elapsed)
                       .arg(lastOpenReads_.value_or(0))
                       .arg(lastOpenDuration_ ? wholeMillis(*lastOpenDuration_) : 0)
                       .arg(status_.summary().toString()));
    scheduleAutoRetry();
}

// Expects the caller to hold mutex_. Rebuilds the entries from the table, probes them, counts the
// secrets under each key and, in a vault that owns its keys, settles the current key of each
// class.
QCoro::Task<> CredentialVault::openBody() {
    const QPointer<CredentialVault> self(this);
    QCoro::Task<std::vector<VaultKeyRow>> reading = vaultDao_.allKeys();
    const std::vector<VaultKeyRow> rows = co_await std::move(reading);
    throwIfGone(self);
    // Cleared only once the rows have arrived, so a failing read leaves the previous entries in
    // place.
    keys_.clear();
    unsupportedKids_.clear();
    for (const VaultKeyRow& row : rows) {
        const std::optional<SecretClass> secretClass = secretClassFromWire(row.keyClass);
        // Such rows are remembered by kid alone. Secrets sealed under them read as lost with an
        // unknown kid, diagnostics counts them, and a reset can still delete them.
        if (!secretClass || row.alg != kAlg || !DeviceKeyStore::isValidKid(row.kid)) {
            unsupportedKids_.insert(row.kid);
            continue;
        }
        auto entry = std::make_shared<KeyEntry>();
        entry->kid = row.kid;
        entry->secretClass = *secretClass;
        entry->protectionWire = row.protection;
        // May stay empty for an unknown text; protectionWire keeps the original for logs and
        // diagnostics.
        entry->protection = keyProtectionFromWire(row.protection);
        entry->checkNonce = row.checkNonce;
        entry->checkCt = row.checkCt;
        entry->createdAt = row.createdAt;
        entry->isCurrent = row.state == kStateCurrent;
        // Any state text other than the two known ones leaves both flags false, which the rest of
        // the code treats as a retiring key.
        entry->reclaiming = row.state == kStateReclaiming;
        keys_.push_back(std::move(entry));
    }

    const std::chrono::microseconds t1 = Clock::instance().monotonic();
    // The copy holds shared pointers, so probe() updates the very entries that keys_ contains.
    const std::vector<Entry> created = keys_;
    for (const Entry& entry : created) {
        QCoro::Task<> probing = probe(entry);
        co_await std::move(probing);
    }
    throwIfGone(self);
    const std::chrono::microseconds duration = Clock::instance().monotonic() - t1;

    QCoro::Task<bool> recounting = refreshSecretRefs();
    co_await std::move(recounting);
    // A conflict copy's vault leaves the choice of the current key as the table has it.
    if (ownsKeys_) {
        QCoro::Task<> applying = applyStrongestReadable();
        co_await std::move(applying);
    }
    // Set last: during the first open, read() keeps answering pending until probing, counting and
    // promotion are done.
    phase_ = VaultPhase::open;
    lastOpenReads_ = int(created.size());
    lastOpenDuration_ = duration;
}

// Asks the key store for one key and files the answer as ready, lost or unavailable. Finding bytes
// is not enough: they must also pass the check value stored in the key's row.
QCoro::Task<> CredentialVault::probe(Entry entry) {
    KeyReadResult result = KeyNotFound{};
    try {
        result = co_await keyStore_->read(entry->kid);
    } catch (const std::logic_error&) {
        // A logic error means wrong use of the store, not a bad key, so it fails the whole open or
        // retry.
        throw;
    } catch (...) {
        // Any other exception counts as unavailable and not as lost, so one error of the store
        // does not write the key off and a retry can still recover it.
        result = KeyUnavailable{
            KeyStoreError{KeyStoreErrorCode::other, std::nullopt, currentExceptionTypeName()}};
    }
    if (const auto* found = std::get_if<KeyFound>(&result)) {
        if (SecretEnvelope::verifyCheck(entry->checkCt, found->bytes, entry->kid,
                                        entry->checkNonce)) {
            entry->setReady(found->bytes);
        } else {
            // The store returned something under this kid, but it does not match the check value,
            // so using it would open nothing sealed under the real key.
            entry->setLost(VaultLostReason::checkFailed);
        }
    } else if (std::holds_alternative<KeyNotFound>(result)) {
        entry->setLost(VaultLostReason::notFound);
    } else if (const auto* corrupted = std::get_if<KeyCorrupted>(&result)) {
        entry->setLost(VaultLostReason::corrupted, corrupted->error);
    } else if (const auto* unavailable = std::get_if<KeyUnavailable>(&result)) {
        entry->setUnavailable(unavailable->error);
    }
    if (entry->health != VaultKeyHealth::ready) {
        // The line names class, protection and health; the kid is not added to it.
        QString line =
            QStringLiteral("key %1/%2 %3")
                .arg(toWire(entry->secretClass), entry->protectionWire, nameOf(entry->health));
        if (entry->lostReason)
            line += QStringLiteral(" (") + nameOf(*entry->lostReason) + QLatin1Char(')');
        if (entry->error)
            line += QLatin1Char(' ') + entry->error->toString();
        fileLog().warning(kCredentialVaultTag, line);
    }
}

// Brings the row count of each entry and the number of orphan kids up to date, and answers whether
// any of them changed, so that callers emit a status only when needed.
QCoro::Task<bool> CredentialVault::refreshSecretRefs() {
    const QPointer<CredentialVault> self(this);
    QCoro::Task<std::map<QString, qint64>> counting = vaultDao_.secretCountsByKid();
    const std::map<QString, qint64> counts = co_await std::move(counting);
    throwIfGone(self);
    bool changed = false;
    for (const Entry& entry : keys_) {
        const auto found = counts.find(entry->kid);
        // The DAO's map has no entry for a key without secrets, hence the zero.
        const qint64 rows = found == counts.end() ? 0 : found->second;
        if (entry->secretRows != rows) {
            entry->secretRows = rows;
            changed = true;
        }
    }
    // Counts kids, not rows. With counts a:3, b:1 and z:2 and entries for a and b only, the result
    // is 1. Kids of unsupported key rows count as orphans too, since they have no entry.
    int orphans = 0;
    for (const auto& [kid, count] : counts) {
        if (!findEntry(kid))
            ++orphans;
    }
    if (orphans != orphanSecretKids_) {
        orphanSecretKids_ = orphans;
        changed = true;
    }
    co_return changed;
}

// Does nothing unless the vault is open. A failed recount is logged and swallowed, so it cannot
// make the finished write look failed; the old counts stay until the next refresh. The handler
// uses no member, so it also works when the vault is gone.
QCoro::Task<> CredentialVault::refreshSecretRefsAfterWrite() {
    if (phase_ != VaultPhase::open)
        co_return;
    try {
        const bool changed = co_await refreshSecretRefs();
        if (changed)
            emitStatus();
    } catch (...) {
        fileLog().warning(kCredentialVaultTag, QStringLiteral("recount after write failed: ") +
                                                   currentExceptionTypeName());
    }
}

// Picks one of two entries marked current: higher rank first, then better health, then the later
// creation time. Rank comes before health, so a lost key of rank 2 wins over a ready key of rank
// 1. On a full tie the second argument wins.
const CredentialVault::KeyEntry* CredentialVault::preferAsCurrent(const KeyEntry* a,
                                                                  const KeyEntry* b) {
    if (a->rank() != b->rank())
        return a->rank() > b->rank() ? a : b;
    // ready over unavailable over lost
    auto healthScore = [](VaultKeyHealth health) {
        switch (health) {
        case VaultKeyHealth::ready:
            return 2;
        case VaultKeyHealth::unavailable:
            return 1;
        case VaultKeyHealth::lost:
            return 0;
        }
        return 0;
    };
    if (healthScore(a->health) != healthScore(b->health))
        return healthScore(a->health) > healthScore(b->health) ? a : b;
    if (a->createdAt > b->createdAt)
        return a;
    return b;
}

// Decides whether a readable key may take over as current. With no current key, rank 1 may but
// rank 0 may not. With a lost current key of rank 2, a candidate of rank 1 is refused and one of
// rank 2 accepted. Where this refuses, the next write goes through keyFor(), which creates a key.
bool CredentialVault::shouldPromote(const KeyEntry& candidate, const KeyEntry* current) {
    // Without a known protection there is nothing to compare, so such a key is not promoted.
    if (!candidate.protection)
        return false;
    if (!current || current->health == VaultKeyHealth::lost) {
        return candidate.rank() > 0 &&
               (!current || !current->protection || candidate.rank() >= current->rank());
    }
    // The current key is ready or unavailable: only a strictly stronger key replaces it.
    return current->protection && candidate.rank() > current->rank();
}

// Leaves a class with one current key and moves that role to a stronger readable key when there is
// one. Runs under the lock, after the keys were probed, because the choice depends on their
// health.
QCoro::Task<> CredentialVault::applyStrongestReadable() {
    for (const SecretClass secretClass : kClasses) {
        const std::vector<Entry> entries = entriesOf(secretClass);
        if (entries.empty())
            continue;
        std::vector<Entry> currents;
        for (const Entry& entry : entries) {
            if (entry->isCurrent)
                currents.push_back(entry);
        }
        Entry preferred;
        // Folds all entries marked current into one; normally there is just one and the loop
        // merely copies it.
        for (const Entry& entry : currents) {
            preferred = !preferred                                                     ? entry
                        : preferAsCurrent(preferred.get(), entry.get()) == entry.get() ? entry
                                                                                       : preferred;
        }
        Entry best;
        for (const Entry& entry : entries) {
            // A key marked for reclaiming is passed over because its removal from the key store
            // may already have begun.
            if (entry == preferred || entry->health != VaultKeyHealth::ready || entry->reclaiming)
                continue;
            if (!best || entry->rank() > best->rank() ||
                (entry->rank() == best->rank() && entry->createdAt > best->createdAt)) {
                best = entry;
            }
        }
        const Entry target = best && shouldPromote(*best, preferred.get()) ? best : preferred;
        // Skipped when the right key is already the only current one. With two current keys the
        // preferred one is promoted although it has the flag, so that the other loses it.
        if (!target || (target == preferred && currents.size() == 1))
            continue;

        const QPointer<CredentialVault> self(this);
        QCoro::Task<bool> promoting = promoteToCurrent(target->kid, secretClass);
        const bool promoted = co_await std::move(promoting);
        throwIfGone(self);
        // The flags in memory stay as they were, so they do not claim a promotion that the
        // database did not take.
        if (!promoted)
            continue;
        for (const Entry& entry : entries)
            entry->isCurrent = entry == target;
        QString line = QStringLiteral("promoted %1 key (%2) to current")
                           .arg(toWire(secretClass), target->protectionWire);
        if (preferred && preferred != target) {
            line += QStringLiteral(" over %1 (%2)")
                        .arg(preferred->protectionWire, nameOf(preferred->health));
        }
        fileLog().info(kCredentialVaultTag, line);
    }
}

// Gives an empty pointer when the class has no current key, so callers test it before use.
CredentialVault::Entry CredentialVault::currentEntry(SecretClass secretClass) const {
    for (const Entry& entry : keys_) {
        if (entry->secretClass == secretClass && entry->isCurrent)
            return entry;
    }
    return {};
}

// Empty for a kid that is not in the table, and also for one whose row was set aside as
// unsupported.
CredentialVault::Entry CredentialVault::findEntry(const QString& kid) const {
    for (const Entry& entry : keys_) {
        if (entry->kid == kid)
            return entry;
    }
    return {};
}

// Returns a new list of shared pointers, so callers may change the entries or add to keys_ while
// walking it.
std::vector<CredentialVault::Entry> CredentialVault::entriesOf(SecretClass secretClass) const {
    std::vector<Entry> entries;
    for (const Entry& entry : keys_) {
        if (entry->secretClass == secretClass)
            entries.push_back(entry);
    }
    return entries;
}

// Builds a complete status from the current members. Receivers connected directly run inside this
// call, so members must be consistent before it is made.
void CredentialVault::emitStatus() {
    VaultStatus status;
    status.phase = phase_;
    for (const Entry& entry : keys_)
        status.keys.push_back(entry->view());
    status.orphanSecretKids = orphanSecretKids_;
    status.keyCreatedThisProcess = keyCreatedThisProcess_;
    status.lastOpenReads = lastOpenReads_;
    status.lastOpenDuration = lastOpenDuration_;
    status_ = status;
    if (!disposed_)
        emit statusChanged(status_);
}

// ---- retries

SharedFuture<void> CredentialVault::retry() {
    // Callers that come while a retry is running share its future.
    if (retrying_)
        return *retrying_;
    SharedFuture<void> started = SharedFuture<void>::fromTask(retryTask());
    // A retry that had nothing to wait for is already over and leaves nothing behind.
    if (!started.isFinished())
        retrying_ = started;
    return started;
}

// Takes the smallest step that can help: a first open if there was none, a new open after a failed
// one, or else another probe of the unavailable keys alone.
QCoro::Task<> CredentialVault::retryTask() {
    const QPointer<CredentialVault> self(this);
    // Clears retrying_ on all ways out, exceptions included. It refers to self, which is declared
    // before it and therefore destroyed after it.
    struct ClearOnExit {
        const QPointer<CredentialVault>& vault;
        ~ClearOnExit() {
            if (vault)
                vault->retrying_.reset();
        }
    } clear{self};

    if (disposed_)
        co_return;
    if (!opening_) {
        const SharedFuture<void> first = open();
        co_await first;
        co_return;
    }
    // Waits for an open still in progress, so the phase tested below is final.
    const SharedFuture<void> opened = *opening_;
    co_await opened;
    throwIfGone(self);
    if (phase_ == VaultPhase::failed) {
        // Without this, open() would return the finished future of the failed attempt and nothing
        // would be read again.
        opening_.reset();
        const SharedFuture<void> reopened = open();
        co_await reopened;
        co_return;
    }

    // Stays false when no key was unavailable, and the retry then ends without a status or a log
    // line.
    bool answered = false;
    bool failed = false;
    QString failureType;
    {
        QCoro::Task<AsyncMutex::Lease> locking = mutex_.lock();
        AsyncMutex::Lease lease = co_await std::move(locking);
        throwIfGone(self);
        try {
            // Only these entries are probed again; ready and lost ones keep their state.
            std::vector<Entry> unavailable;
            for (const Entry& entry : keys_) {
                if (entry->health == VaultKeyHealth::unavailable)
                    unavailable.push_back(entry);
            }
            if (!unavailable.empty()) {
                answered = true;
                for (const Entry& entry : unavailable) {
                    QCoro::Task<> probing = probe(entry);
                    co_await std::move(probing);
                }
                throwIfGone(self);
                // A key that became readable may be stronger than the current one, so the choice
                // is made again.
                if (ownsKeys_) {
                    QCoro::Task<> applying = applyStrongestReadable();
                    co_await std::move(applying);
                }
            }
        } catch (...) {
            // Comes first because the vault may be what disappeared; the lines after the block use
            // members.
            throwIfGone(self);
            answered = true;
            failed = true;
            failureType = currentExceptionTypeName();
        }
    }
    if (failed) {
        // Makes the next retry read the whole table again instead of probing single keys.
        phase_ = VaultPhase::failed;
        fileLog().error(kCredentialVaultTag, QStringLiteral("retry failed: ") + failureType);
    }
    if (answered) {
        emitStatus();
        fileLog().info(kCredentialVaultTag,
                       QStringLiteral("retry: ") + status_.summary().toString());
        // A retry that ended without failure starts no timer here; the timer's own callback does
        // that when keys are still unavailable.
        if (phase_ == VaultPhase::failed)
            scheduleAutoRetry();
    }
}

// Starts the next automatic retry while a key is unavailable or the open has failed, and drops a
// waiting timer once neither is the case. Each delay is used once: 2000, 10000 and 60000 ms give
// three retries, after which only a call of retry() or the key store's signal helps.
void CredentialVault::scheduleAutoRetry() {
    if (disposed_ || phase_ == VaultPhase::opening)
        return;
    const bool anyUnavailable = std::any_of(keys_.begin(), keys_.end(), [](const Entry& entry) {
        return entry->health == VaultKeyHealth::unavailable;
    });
    if (!anyUnavailable && phase_ != VaultPhase::failed) {
        autoRetryTimer_.reset();
        return;
    }
    // One timer at a time, so several reasons to retry do not use up several delays.
    if (autoRetryTimer_ || autoRetryAttempts_ >= autoRetryDelays_.size())
        return;
    const std::chrono::milliseconds delay = autoRetryDelays_[autoRetryAttempts_++];
    autoRetryTimer_ = timers_(delay, [this] {
        // Forgets itself before retrying; the retry's end may start the next one.
        std::shared_ptr<void> fired = std::move(autoRetryTimer_);
        spawn(
            [this]() -> QCoro::Task<> {
                const SharedFuture<void> retried = retry();
                co_await retried;
                scheduleAutoRetry();
            },
            kCredentialVaultTag + QStringLiteral(" auto retry"));
    });
}

// Reacts when the DAO refuses a key that memory still believes in. Setting the phase to failed
// makes retry() reopen from the table, makes read() answer unavailable meanwhile, and turns
// further calls into no-ops.
void CredentialVault::keyTableChangedElsewhere() {
    if (phase_ != VaultPhase::open || disposed_)
        return;
    fileLog().warning(kCredentialVaultTag,
                      QStringLiteral("key table changed by another instance: reopening"));
    phase_ = VaultPhase::failed;
    emitStatus();
    // Started separately and not awaited: maintain() calls this while it holds mutex_, which the
    // reopening needs, so waiting here would block for ever.
    spawn(
        [this]() -> QCoro::Task<> {
            const SharedFuture<void> retried = retry();
            co_await retried;
        },
        kCredentialVaultTag + QStringLiteral(" reopen"));
}

void CredentialVault::listenForProtectedData() {
    if (!ownsKeys_ || listenedForProtectedData_ || disposed_)
        return;
    // Opening can happen more than once, and a second connection would start two retries per
    // signal.
    listenedForProtectedData_ = true;
    protectedDataSubscription_ =
        connect(keyStore_.get(), &DeviceKeyStore::protectedDataAvailable, this, [this] {
            fileLog().info(kCredentialVaultTag,
                           QStringLiteral("protectedData available, retrying"));
            retry();
        });
}

// ---- reading

SecretReadResult CredentialVault::read(const SealedSecret& sealed,
                                       const SecretLocator& locator) const {
    // Answers at once from memory, without lock or waiting. Pending and unavailable are kept apart
    // from lost, because a secret in the first two cases may still become readable.
    if (phase_ == VaultPhase::failed)
        return SecretReadUnavailable{};
    if (phase_ == VaultPhase::opening)
        return SecretReadPending{};
    const Entry entry = findEntry(sealed.kid);
    // No entry means that the secret's key was deleted, came from elsewhere or has an unsupported
    // row.
    if (!entry)
        return SecretReadLost{VaultLostReason::unknownKid};
    switch (entry->health) {
    case VaultKeyHealth::unavailable:
        return SecretReadUnavailable{entry->error};
    case VaultKeyHealth::lost:
        return SecretReadLost{entry->lostReason.value_or(VaultLostReason::corrupted)};
    case VaultKeyHealth::ready:
        break;
    }
    try {
        return SecretReadOk{SecretEnvelope::open(locator, entry->dek, sealed)};
    } catch (const SecretEnvelopeException&) {
        // The key is ready but this one secret does not open, so the loss concerns the secret and
        // the key's health stays as it is.
        return SecretReadLost{VaultLostReason::corrupted};
    }
}

// ---- write keys

QCoro::Task<VaultWriteKey> CredentialVault::writeKey(SecretClass secretClass) {
    return exclusive([secretClass](VaultWriter& writer) -> QCoro::Task<VaultWriteKey> {
        // With false, a current key that is only unavailable is reported by an exception and not
        // replaced.
        return writer.keyFor(secretClass, false);
    });
}

// Answers the current key when it is ready and creates one when it is missing or lost. Must run
// inside the vault's exclusive section, since two callers at once could both create a key.
QCoro::Task<VaultWriteKey> CredentialVault::keyFor(SecretClass secretClass,
                                                   bool replaceUnavailable) {
    if (phase_ == VaultPhase::failed)
        throw VaultUnavailableException(secretClass, VaultUnavailableReason::openFailed);
    const Entry current = currentEntry(secretClass);
    // A vault over a conflict copy hands out what it has but creates nothing; the reason tells a
    // key that may come back from one that does not exist or is lost.
    if (!ownsKeys_) {
        if (current && current->health == VaultKeyHealth::ready)
            co_return current->writeKey();
        const bool unavailable = current && current->health == VaultKeyHealth::unavailable;
        throw VaultUnavailableException(secretClass,
                                        unavailable ? VaultUnavailableReason::keyUnavailable
                                                    : VaultUnavailableReason::createFailed,
                                        current ? current->error : std::nullopt);
    }
    if (current && current->health == VaultKeyHealth::ready)
        co_return current->writeKey();
    // An unavailable key may be readable again later, so it is replaced only when the caller asks
    // for that.
    if (current && current->health == VaultKeyHealth::unavailable && !replaceUnavailable) {
        throw VaultUnavailableException(secretClass, VaultUnavailableReason::keyUnavailable,
                                        current->error);
    }
    VaultWriteKey created = co_await createKey(secretClass);
    co_return created;
}

// Finds the fallback for createKey(): the readable key of highest rank that is neither current nor
// being reclaimed, and the newest among equals. Keys of unknown protection are left out because
// their rank cannot be compared.
CredentialVault::Entry CredentialVault::strongestReadableRetiring(SecretClass secretClass) const {
    Entry best;
    for (const Entry& entry : entriesOf(secretClass)) {
        if (entry->isCurrent || entry->reclaiming || entry->health != VaultKeyHealth::ready ||
            !entry->protection) {
            continue;
        }
        if (!best || entry->rank() > best->rank() ||
            (entry->rank() == best->rank() && entry->createdAt > best->createdAt)) {
            best = entry;
        }
    }
    return best;
}

// Writes the new key to the key store, then its row, then the entry in memory. In this order no
// row names a key that the store did not accept. A readable retiring key takes its place when the
// store fails or gives weaker protection.
QCoro::Task<VaultWriteKey> CredentialVault::createKey(SecretClass secretClass) {
    const Entry retiring = strongestReadableRetiring(secretClass);
    // 16 random bytes give a kid of 32 hexadecimal digits.
    const QString kid = hex(randomBytes(16));
    const QByteArray dek = randomBytes(SecretEnvelope::kKeyBytes);
    // While a readable retiring key of a rank above 0 exists, a new key never goes to a file.
    const bool fileFallback = allowFileFallback_ && (!retiring || retiring->rank() == 0);

    const std::chrono::microseconds started = Clock::instance().monotonic();
    const KeyWriteResult written = co_await keyStore_->write(kid, dek, secretClass, fileFallback);
    const std::int64_t elapsed = wholeMillis(Clock::instance().monotonic() - started);

    if (const auto* failed = std::get_if<KeyWriteFailed>(&written)) {
        fileLog().warning(kCredentialVaultTag,
                          QStringLiteral("create %1 key failed after %2 attempts (%3ms): %4")
                              .arg(toWire(secretClass))
                              .arg(failed->attempts)
                              .arg(elapsed)
                              .arg(failed->error.toString()));
        // An older readable key still allows the write, so the failure reaches the caller only
        // when there is none.
        if (retiring) {
            VaultWriteKey instead = co_await promoteInstead(retiring, secretClass);
            co_return instead;
        }
        throw VaultUnavailableException(secretClass, VaultUnavailableReason::createFailed,
                                        failed->error);
    }

    const KeyWriteOk ok = std::get<KeyWriteOk>(written);
    // If the retiring key has rank 2 and the new one came out as rank 1, the retiring key is used.
    // At equal rank the new key stays.
    if (retiring && rankOf(ok.protection) < retiring->rank()) {
        fileLog().info(
            kCredentialVaultTag,
            QStringLiteral("created %1 key is weaker (%2) than a readable retiring "
                           "one (%3); using that instead")
                .arg(toWire(secretClass), toWire(ok.protection), retiring->protectionWire));
        // The new key has no row yet, so removing it from the store undoes the creation. If that
        // fails, the write still goes on, and a reset can find the leftover by listing the store.
        const KeyDeleteResult removed = co_await keyStore_->remove(kid);
        if (!std::holds_alternative<KeyDeleted>(removed))
            fileLog().info(kCredentialVaultTag,
                           QStringLiteral("unregistered new key left in the platform store"));
        VaultWriteKey instead = co_await promoteInstead(retiring, secretClass);
        co_return instead;
    }

    // Stored in the row so that probe() can later tell whether the bytes under this kid are the
    // right ones.
    const VaultKeyCheck check = SecretEnvelope::sealCheck(dek, kid);
    const Timestamp now = Clock::instance().now();
    VaultKeysCompanion record =
        VaultKeysCompanion::insert(kid, toWire(secretClass), kAlg, toWire(ok.protection),
                                   check.nonce, check.ct, kStateCurrent, now);
    // If this throws, the lines below are not reached and memory keeps its former current key.
    co_await vaultDao_.installCurrentKey(std::move(record), now);

    for (const Entry& entry : entriesOf(secretClass))
        entry->isCurrent = false;
    auto entry = std::make_shared<KeyEntry>();
    entry->kid = kid;
    entry->secretClass = secretClass;
    entry->protectionWire = toWire(ok.protection);
    entry->protection = ok.protection;
    entry->checkNonce = check.nonce;
    entry->checkCt = check.ct;
    entry->createdAt = now;
    entry->isCurrent = true;
    entry->setReady(dek);
    keys_.push_back(entry);
    keyCreatedThisProcess_ = true;

    QString line = QStringLiteral("created %1 key: %2, %3 attempts, %4ms")
                       .arg(toWire(secretClass), toWire(ok.protection))
                       .arg(ok.attempts)
                       .arg(elapsed);
    if (ok.fallbackReason)
        line += QStringLiteral(", file fallback after ") + ok.fallbackReason->toString();
    fileLog().info(kCredentialVaultTag, line);
    emitStatus();
    co_return entry->writeKey();
}

// Makes `kid` the current key of its class; a failure is counted and logged, and answers false.
QCoro::Task<bool> CredentialVault::promoteToCurrent(QString kid, SecretClass secretClass) {
    const QPointer<CredentialVault> self(this);
    try {
        QCoro::Task<> promoting =
            vaultDao_.promoteToCurrent(toWire(secretClass), kid, Clock::instance().now());
        co_await std::move(promoting);
        co_return true;
    } catch (const std::exception& e) {
        // The failure counter is a member, so the vault must still exist before it is raised.
        throwIfGone(self);
        ++promotionFailures_;
        fileLog().error(kCredentialVaultTag,
                        QStringLiteral("promote %1 key failed: %2")
                            .arg(toWire(secretClass), currentExceptionTypeName()),
                        QString::fromUtf8(e.what()));
    }
    co_return false;
}

// Makes a retiring key current in the database and then in memory, and returns it for the waiting
// write. If the promotion fails, the caller gets createFailed, because no usable key could be
// provided.
QCoro::Task<VaultWriteKey> CredentialVault::promoteInstead(Entry retiring,
                                                           SecretClass secretClass) {
    const QPointer<CredentialVault> self(this);
    QCoro::Task<bool> promoting = promoteToCurrent(retiring->kid, secretClass);
    const bool promoted = co_await std::move(promoting);
    throwIfGone(self);
    if (!promoted)
        throw VaultUnavailableException(secretClass, VaultUnavailableReason::createFailed);
    for (const Entry& entry : entriesOf(secretClass))
        entry->isCurrent = entry == retiring;
    fileLog().info(kCredentialVaultTag,
                   QStringLiteral("promoted %1 key (%2) to current for a write")
                       .arg(toWire(secretClass), retiring->protectionWire));
    emitStatus();
    co_return retiring->writeKey();
}

// Checks the key against the table and not against memory. If the answer is no, the write is
// refused as openFailed and the vault starts to reopen itself.
QCoro::Task<> CredentialVault::ensureWritable(VaultWriteKey key) {
    const bool writable = co_await vaultDao_.isKeyWritable(key.kid);
    if (!writable) {
        keyTableChangedElsewhere();
        throw VaultUnavailableException(key.secretClass, VaultUnavailableReason::openFailed);
    }
}

// ---- key maintenance

QCoro::Task<VaultKeyMaintenance> CredentialVault::resealAndReclaim(bool reclaimRetired) {
    // Not pending, so that a sweep over a conflict copy is not kept open by keys it does not
    // manage.
    if (!ownsKeys_)
        co_return VaultKeyMaintenance{0, 0, false};
    // Awaited before the lock is taken, because openTask() needs the same lock.
    const SharedFuture<void> opened = open();
    co_await opened;
    VaultKeyMaintenance outcome{0, 0, true};
    QString failureType;
    QString failure;
    bool failed = false;
    try {
        AsyncMutex::Lease lease = co_await mutex_.lock();
        outcome = co_await maintain(reclaimRetired);
    } catch (const std::exception& e) {
        failed = true;
        failureType = currentExceptionTypeName();
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
        failureType = currentExceptionTypeName();
    }
    if (failed) {
        fileLog().error(kCredentialVaultTag,
                        QStringLiteral("key maintenance failed: ") + failureType, failure);
        // Errors end as a pending result, not as an exception, so the work is tried again. The
        // zero counts hold even if some rows had already been moved.
        co_return VaultKeyMaintenance{0, 0, true};
    }
    co_return outcome;
}

// Works in two halves under the caller's lock: it first moves secrets from old readable keys to
// the current one, then removes keys that no secret refers to. Pending means that something was
// postponed and another run may finish it.
QCoro::Task<VaultKeyMaintenance> CredentialVault::maintain(bool reclaimRetired) {
    if (phase_ != VaultPhase::open)
        co_return VaultKeyMaintenance{0, 0, true};
    co_await refreshSecretRefs();
    int resealed = 0;
    int reclaimed = 0;
    bool changed = false;
    bool pending = false;
    bool tableChanged = false;

    for (const SecretClass secretClass : kClasses) {
        std::vector<Entry> old;
        for (const Entry& entry : entriesOf(secretClass)) {
            // Only readable keys with rows are of use here, since a row has to be opened before it
            // can be sealed again.
            if (!entry->isCurrent && entry->health == VaultKeyHealth::ready &&
                entry->secretRows >= 1) {
                old.push_back(entry);
            }
        }
        if (old.empty())
            continue;

        std::optional<VaultWriteKey> target;
        try {
            // May create a key or promote one of the old ones when the class has no usable current
            // key.
            target = co_await keyFor(secretClass, false);
        } catch (const VaultUnavailableException& unavailable) {
            fileLog().info(kCredentialVaultTag,
                           QStringLiteral("reseal %1 postponed: %2")
                               .arg(toWire(secretClass), nameOf(unavailable.reason)));
            // This class waits for a later run; the next class is still handled.
            pending = true;
        }
        if (!target)
            continue;
        const bool writable = co_await vaultDao_.isKeyWritable(target->kid);
        if (!writable) {
            pending = true;
            tableChanged = true;
            // Leaves the loop over the classes too, because entries that no longer match the table
            // are no basis for further changes.
            break;
        }

        for (const Entry& entry : old) {
            // keyFor() may have promoted this very entry, and its rows are then already where they
            // belong.
            if (entry->kid == target->kid)
                continue;
            const std::vector<CredentialSecretRow> rows =
                co_await vaultDao_.secretsUnderKid(entry->kid);
            for (const CredentialSecretRow& row : rows) {
                const std::optional<SecretScope> scope = secretScopeFromWire(row.scope);
                // A row with an unknown scope stays where it is, which keeps its old key
                // referenced and so out of the reclaiming below.
                if (!scope)
                    continue;
                const SecretLocator locator{*scope, row.ownerId, row.field};
                const SealedSecret sealed{int(row.v), row.kid, row.nonce, row.ct};
                SecretValue plaintext;
                try {
                    plaintext = SecretEnvelope::open(locator, entry->dek, sealed);
                } catch (const SecretEnvelopeException&) {
                    continue; // stays under its old key, which therefore is not reclaimed
                }
                const SealedSecret moved = target->seal(locator, plaintext);
                // The new form is opened once before it replaces the old one, because after the
                // update the old ciphertext is gone.
                if (!sameValue(SecretEnvelope::open(locator, target->dek, moved), plaintext))
                    throw std::logic_error("sealed secret did not read back");
                // The row's old kid and nonce go along with the new values. The number of rows the
                // DAO reports is added, so a row that was not updated does not count as resealed.
                const qint64 updated =
                    co_await vaultDao_.resealSecret(row.scope, row.ownerId, row.field, row.kid,
                                                    row.nonce, moved.kid, moved.nonce, moved.ct);
                resealed += int(updated);
                changed = true;
            }
        }
    }

    // Moved rows have freed their old keys. A key with 5 rows that all moved now has 0 and can be
    // reclaimed; if one row did not open, it has 1 and stays.
    const bool recounted = co_await refreshSecretRefs();
    if (recounted)
        changed = true;

    std::vector<Entry> candidates;
    bool unreferencedRetiring = false;
    for (const Entry& entry : keys_) {
        if (!entry->isCurrent && entry->secretRows == 0)
            unreferencedRetiring = true;
    }
    // Nothing is removed when the table no longer matches memory or the caller wants retired keys
    // kept. Health plays no part, so lost keys without secrets are cleaned up as well.
    if (!tableChanged && reclaimRetired) {
        for (const Entry& entry : keys_) {
            if (!entry->isCurrent && entry->secretRows == 0)
                candidates.push_back(entry);
        }
    }
    if (!reclaimRetired && unreferencedRetiring)
        fileLog().info(kCredentialVaultTag,
                       QStringLiteral("retired keys kept: a conflict copy may still use them"));

    // Each key goes in three steps: mark its row, remove it from the key store, delete the row. If
    // the process ends between them, the marked row is still there, is not promoted by a later
    // open, and becomes a candidate again.
    for (const Entry& entry : candidates) {
        const bool marked = co_await vaultDao_.markReclaimingIfUnreferenced(entry->kid);
        // The DAO did not confirm that the key is unreferenced, so this key and the remaining ones
        // are kept and the vault reopens.
        if (!marked) {
            pending = true;
            tableChanged = true;
            break;
        }
        entry->reclaiming = true;
        co_await yieldToEventLoop();
        const KeyDeleteResult removed = co_await keyStore_->remove(entry->kid);
        if (const auto* failed = std::get_if<KeyDeleteFailed>(&removed)) {
            fileLog().info(kCredentialVaultTag,
                           QStringLiteral("reclaim %1 key postponed: %2")
                               .arg(toWire(entry->secretClass), failed->error.toString()));
            // The row stays marked as reclaiming, so the next run tries the removal again; the
            // other candidates still get their turn.
            pending = true;
            continue;
        }
        co_await yieldToEventLoop();
        const bool deleted = co_await vaultDao_.deleteReclaimingKey(entry->kid);
        if (deleted) {
            // The list of candidates holds its own pointer, so the entry outlives its removal from
            // keys_.
            keys_.erase(std::remove(keys_.begin(), keys_.end(), entry), keys_.end());
            ++reclaimed;
            changed = true;
        }
        co_await yieldToEventLoop();
    }

    // Done after the loops, since it sets the phase to failed and starts the reopening, which
    // waits for the lock held here.
    if (tableChanged)
        keyTableChangedElsewhere();
    if (changed) {
        fileLog().info(kCredentialVaultTag,
                       QStringLiteral("keys maintained: %1 rows resealed, %2 keys reclaimed")
                           .arg(resealed)
                           .arg(reclaimed));
        emitStatus();
    }
    co_return VaultKeyMaintenance{resealed, reclaimed, pending};
}

// ---- reset

QString VaultResetResult::toString() const {
    return QStringLiteral("VaultResetResult(deleted: %1, failed: %2, listFailed: %3)")
        .arg(deleted)
        .arg(failed)
        .arg(listFailed ? QStringLiteral("true") : QStringLiteral("false"));
}

// Deletes all keys and makes the sealed secrets unreadable. An error before the keys are deleted
// is thrown with nothing changed; an error after that is answered as a result, because the reset
// itself can no longer be undone.
QCoro::Task<VaultResetResult> CredentialVault::resetSavedCredentials() {
    if (!ownsKeys_)
        throw std::logic_error("a conflict copy's vault does not own the keys");
    const SharedFuture<void> opened = open();
    co_await opened;
    // Lives in this frame and is filled through a pointer, so its value is still known when
    // resetBody() ends with an exception.
    bool keysDeleted = false;
    std::optional<VaultResetResult> result;
    QString failureType;
    QString failure;
    std::exception_ptr failed;
    try {
        AsyncMutex::Lease lease = co_await mutex_.lock();
        result = co_await resetBody(&keysDeleted);
    } catch (const std::exception& e) {
        failed = std::current_exception();
        failureType = currentExceptionTypeName();
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failed = std::current_exception();
        failureType = currentExceptionTypeName();
    }
    if (failed && !keysDeleted) {
        fileLog().warning(kCredentialVaultTag,
                          QStringLiteral("reset failed, nothing changed: ") + failureType);
        emitStatus();
        std::rethrow_exception(failed);
    }
    if (failed) {
        fileLog().error(kCredentialVaultTag,
                        QStringLiteral("reset: unexpected error after the keys were deleted: ") +
                            failureType,
                        failure);
        emitStatus();
        // The true flag tells the caller that the cleanup of the key store is unconfirmed.
        co_return VaultResetResult{0, 0, true};
    }
    const VaultResetResult answer = *result;
    fileLog().info(kCredentialVaultTag,
                   QStringLiteral("reset: %1 platform entries deleted, %2 failed, "
                                  "listFailed=%3")
                       .arg(answer.deleted)
                       .arg(answer.failed)
                       .arg(answer.listFailed ? QStringLiteral("true") : QStringLiteral("false")));
    emitStatus();
    co_return answer;
}

// Collects kids from memory, the table and later the key store, deletes the rows in the database,
// and then removes the platform entries as far as possible. Failures in that last part are counted
// and do not end the reset.
QCoro::Task<VaultResetResult> CredentialVault::resetBody(bool* keysDeleted) {
    QStringList kids;
    // Keeps a kid once even if several sources name it, so the deleted and failed counts are not
    // inflated.
    auto note = [&kids](const QString& kid) {
        if (!kids.contains(kid))
            kids.append(kid);
    };
    for (const Entry& entry : keys_)
        note(entry->kid);
    for (const QString& kid : unsupportedKids_)
        note(kid);
    // Read again because the table may hold rows that this vault has not loaded, for instance
    // after a failed open.
    const std::vector<VaultKeyRow> rows = co_await vaultDao_.allKeys();
    for (const VaultKeyRow& row : rows)
        note(row.kid);

    // The sealed rows are overwritten in the transaction that deletes the key rows: a key
    // that survives in the key store then opens nothing, and a failure changes neither.
    co_await vaultDao_.overwriteSecretsAndDeleteAllKeys();
    *keysDeleted = true;

    // Taken before the entries are cleared; needed only if the recount at the end fails.
    const int orphansBefore = orphanSecretKids_;
    const int referencedKeys = int(std::count_if(
        keys_.begin(), keys_.end(), [](const Entry& entry) { return entry->secretRows >= 1; }));
    keys_.clear();
    unsupportedKids_.clear();
    autoRetryTimer_.reset();
    // The key table is now empty, so the reason for the failed open no longer matters and the next
    // write can create a key.
    if (phase_ == VaultPhase::failed)
        phase_ = VaultPhase::open;

    VaultResetResult result;
    try {
        const KeyListResult listed = co_await keyStore_->list();
        if (const auto* ok = std::get_if<KeyListOk>(&listed)) {
            for (const QString& kid : ok->kids)
                note(kid);
        } else {
            // The removal goes on with the kids already known from memory and the table.
            result.listFailed = true;
        }
        for (const QString& kid : kids) {
            // Rows can hold kids in another form, as openBody() allows for; these are not passed
            // to the store and count neither as deleted nor as failed.
            if (!DeviceKeyStore::isValidKid(kid))
                continue;
            const KeyDeleteResult removed = co_await keyStore_->remove(kid);
            if (std::holds_alternative<KeyDeleted>(removed))
                ++result.deleted;
            else
                ++result.failed;
        }
    } catch (const std::exception& e) {
        fileLog().error(kCredentialVaultTag,
                        QStringLiteral("reset: platform cleanup failed: ") +
                            currentExceptionTypeName(),
                        QString::fromUtf8(e.what()));
        result.listFailed = true;
    } catch (...) {
        fileLog().error(kCredentialVaultTag, QStringLiteral("reset: platform cleanup failed: ") +
                                                 currentExceptionTypeName());
        result.listFailed = true;
    }

    bool recounted = false;
    try {
        // The overwritten rows still exist, and with no entries left, each kid they name counts as
        // an orphan.
        co_await refreshSecretRefs();
        recounted = true;
    } catch (...) {
        fileLog().error(kCredentialVaultTag,
                        QStringLiteral("reset: counting ciphertext rows failed: ") +
                            currentExceptionTypeName());
    }
    if (!recounted)
        orphanSecretKids_ = orphansBefore + referencedKeys;
    co_return result;
}

// ---- diagnostics

QCoro::Task<nlohmann::ordered_json> CredentialVault::diagnostics() {
    // Both waits come first; the rest reads the members without suspending, so the figures belong
    // to one moment.
    const nlohmann::ordered_json described = co_await keyStore_->describe();
    const KeyListResult listed = co_await keyStore_->list();

    // Unsupported kids count as known, so that only store entries without any loaded row are
    // reported as foreign.
    std::set<QString> known(unsupportedKids_.begin(), unsupportedKids_.end());
    for (const Entry& entry : keys_)
        known.insert(entry->kid);

    const VaultSummary summary = status_.summary();
    auto nullOr = [](const std::optional<QString>& text) {
        return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json();
    };

    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    int unreferencedRetiring = 0;
    for (const Entry& entry : keys_) {
        if (!entry->isCurrent && entry->secretRows == 0)
            ++unreferencedRetiring;
        nlohmann::ordered_json key;
        key["class"] = toWire(entry->secretClass).toStdString();
        key["protection"] = entry->protectionWire.toStdString();
        // Current is tested first; a key that is neither current nor reclaiming is shown as
        // retiring.
        key["state"] = entry->isCurrent ? "current" : entry->reclaiming ? "reclaiming" : "retiring";
        key["health"] = nameOf(entry->health).toStdString();
        if (entry->lostReason)
            key["lostReason"] = nameOf(*entry->lostReason).toStdString();
        if (entry->error) {
            key["error"] = toWire(entry->error->code).toStdString();
            if (entry->error->platformCode)
                key["platformCode"] = *entry->error->platformCode;
        }
        key["secretRows"] = entry->secretRows;
        key["createdAt"] = entry->createdAt.toLocal().toIso8601().toStdString();
        keys.push_back(std::move(key));
    }

    nlohmann::ordered_json map;
    map["phase"] = nameOf(phase_).toStdString();
    map["summary"] = nameOf(summary.state).toStdString();
    map["protection"] = nullOr(
        summary.protection ? std::optional<QString>(toWire(*summary.protection)) : std::nullopt);
    map["lostReason"] = nullOr(
        summary.lostReason ? std::optional<QString>(nameOf(*summary.lostReason)) : std::nullopt);
    map["keys"] = std::move(keys);
    map["unsupportedKeys"] = unsupportedKids_.size();
    map["orphanSecretKids"] = orphanSecretKids_;
    map["unreferencedRetiringKeys"] = unreferencedRetiring;
    map["promotionFailures"] = promotionFailures_;
    if (const auto* ok = std::get_if<KeyListOk>(&listed)) {
        // If the store lists a, b and x and the vault knows a and b, the result is 1.
        int foreign = 0;
        for (const QString& kid : ok->kids) {
            if (!known.contains(kid))
                ++foreign;
        }
        map["foreignPlatformKeys"] = foreign;
    } else {
        // Null and not 0, so that a failed listing is not mistaken for a store without foreign
        // keys.
        map["foreignPlatformKeys"] = nullptr;
        map["listError"] = toWire(std::get<KeyListFailed>(listed).error.code).toStdString();
    }
    map["keyCreatedThisProcess"] = keyCreatedThisProcess_;
    map["lastOpenReads"] =
        lastOpenReads_ ? nlohmann::ordered_json(*lastOpenReads_) : nlohmann::ordered_json();
    map["lastOpenMs"] = lastOpenDuration_ ? nlohmann::ordered_json(wholeMillis(*lastOpenDuration_))
                                          : nlohmann::ordered_json();
    nlohmann::ordered_json platform = nlohmann::ordered_json::object();
    // Only these names are copied, so a field that the key store adds to its description does not
    // appear here until it is listed.
    for (const char* name : {"platform", "sdkInt", "strongBoxAvailable", "fileFallbackSupported",
                             "protectedDataAvailable", "error"}) {
        if (described.is_object() && described.contains(name))
            platform[name] = described[name];
    }
    map["platform"] = std::move(platform);
    co_return map;
}

} // namespace kestro
