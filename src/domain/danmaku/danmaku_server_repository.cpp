#include "domain/danmaku/danmaku_server_repository.h"

#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <variant>

#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/app_meta_store.h"
#include "data/database/daos/danmaku_dao.h"
#include "data/database/daos/vault_dao.h"
#include "domain/danmaku/danmaku_builtin_servers.h"
#include "domain/security/credential_vault.h"
#include "domain/security/secret_field_writer.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

const QString kDanmakuRepositoryTag = QString::fromLatin1(DanmakuServerRepository::kLogTag);
const QString kDanmakuServerScope = toWire(SecretScope::danmakuServer);
const QString kDanmakuServersTable = QStringLiteral("danmaku_servers");
const QString kHeaderValueField = QStringLiteral("headerValue");

bool filledHeaderText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// An empty header name is stored as null.
Slot<QString> danmakuHeaderNameSlot(const std::optional<QString>& headerName) {
    return filledHeaderText(headerName) ? Slot<QString>(*headerName) : Slot<QString>::null();
}

// A built-in that this build gives no host cannot be asked anything.
bool builtinWithoutHost(const DanmakuServerRow& row) {
    return row.isBuiltin && QUrl(row.baseUrl).host().isEmpty();
}

enum class LegacyHeaderOutcome { sealed, changed };

QCoro::Task<> notifyDanmakuServersTable(AppDatabase& db) {
    try {
        QCoro::Task<> notifying = db.notifyTablesChanged(TableSet{kDanmakuServersTable});
        co_await std::move(notifying);
    } catch (...) {
        fileLog().info(kDanmakuRepositoryTag, QStringLiteral("server list refresh skipped: ") +
                                                  currentExceptionTypeName());
    }
}

} // namespace

QString DanmakuServerEntry::toString() const {
    DanmakuServerRow shown = server;
    if (shown.headerValue)
        shown.headerValue = QStringLiteral("<set>");
    return QStringLiteral("DanmakuServerEntry(server: ") + shown.toString() +
           QStringLiteral(", status: ") + kestro::toString(status) + QLatin1Char(')');
}

bool danmakuHeaderValueApplies(const std::optional<QString>& headerName) {
    return filledHeaderText(headerName);
}

SecretFieldIntent DanmakuServerRepository::intentOf(const std::optional<QString>& headerName,
                                                    const std::optional<QString>& headerValue) {
    SecretFieldIntent intent;
    intent.field = kHeaderValueField;
    intent.secretClass = SecretClass::portable;
    intent.applicable = danmakuHeaderValueApplies(headerName);
    if (filledHeaderText(headerValue))
        intent.value = SecretValue(*headerValue);
    return intent;
}

DanmakuServerRepository::DanmakuServerRepository(AppDatabase& db, CredentialVault* vault,
                                                 Options options)
    : db_(db), vault_(vault), options_(std::move(options)) {
    if (!vault_)
        return;
    writer_ = std::make_unique<SecretFieldWriter>(db_.vaultDao(), *vault_);
    vaultStatusSubscription_ =
        QObject::connect(vault_, &CredentialVault::statusChanged,
                         [this](const VaultStatus&) { notifyServersChanged(); });
}

DanmakuServerRepository::~DanmakuServerRepository() {
    dispose();
}

void DanmakuServerRepository::dispose() {
    if (vaultStatusSubscription_)
        QObject::disconnect(vaultStatusSubscription_);
    vaultStatusSubscription_ = {};
}

void DanmakuServerRepository::notifyServersChanged() {
    spawn(notifyDanmakuServersTable(db_), kDanmakuRepositoryTag);
}

// ---- reading

std::vector<DanmakuServerRepository::StoredServer>
DanmakuServerRepository::withSecrets(DbConnection& c, AppDatabase& db,
                                     std::vector<DanmakuServerRow> rows) {
    std::vector<StoredServer> stored;
    if (rows.empty())
        return stored;
    QStringList ids;
    for (const DanmakuServerRow& row : rows) {
        if (!row.isBuiltin)
            ids.append(row.id);
    }
    QHash<QString, CredentialSecretRow> byOwner;
    if (!ids.isEmpty()) {
        // One query per 500 owners, never one per server.
        for (CredentialSecretRow& secret : db.vaultDao().secretsOf(c, kDanmakuServerScope, ids)) {
            if (secret.field == kHeaderValueField)
                byOwner.insert(secret.ownerId, std::move(secret));
        }
    }
    stored.reserve(rows.size());
    for (DanmakuServerRow& row : rows) {
        std::optional<CredentialSecretRow> secret;
        if (const auto found = byOwner.constFind(row.id); found != byOwner.cend())
            secret = *found;
        stored.push_back(StoredServer{std::move(row), std::move(secret)});
    }
    return stored;
}

DanmakuServerEntry DanmakuServerRepository::hydrateOne(const StoredServer& stored) const {
    const DanmakuServerRow& row = stored.row;
    DanmakuServerEntry entry{row, CredentialStatus::ok};
    if (row.isBuiltin) {
        const DanmakuBuiltinServer built = DanmakuBuiltinServers::instance().of(row.id);
        entry.server.baseUrl = built.baseUrl;
        entry.server.headerValue =
            built.token.isEmpty() ? std::nullopt : std::optional<QString>(built.token);
        return entry;
    }
    // A value an older version stored in plain text, not sealed yet.
    if (filledHeaderText(row.headerValue))
        return entry;
    entry.server.headerValue = std::nullopt;
    if (!stored.secret || !danmakuHeaderValueApplies(row.headerName))
        return entry;
    if (!vault_) {
        entry.status = CredentialStatus::unavailable;
        return entry;
    }
    const SecretReadResult read =
        vault_->read(sealedOf(*stored.secret),
                     SecretLocator{SecretScope::danmakuServer, row.id, kHeaderValueField});
    if (const auto* ok = std::get_if<SecretReadOk>(&read)) {
        if (const auto* text = std::get_if<QString>(&ok->value))
            entry.server.headerValue = *text;
        else
            entry.status = CredentialStatus::needsReentry;
    } else if (std::holds_alternative<SecretReadPending>(read)) {
        entry.status = CredentialStatus::pending;
    } else if (std::holds_alternative<SecretReadUnavailable>(read)) {
        entry.status = CredentialStatus::unavailable;
    } else {
        entry.status = CredentialStatus::needsReentry;
    }
    return entry;
}

std::vector<DanmakuServerEntry>
DanmakuServerRepository::hydrate(const std::vector<StoredServer>& stored) const {
    std::vector<DanmakuServerEntry> entries;
    entries.reserve(stored.size());
    for (const StoredServer& one : stored)
        entries.push_back(hydrateOne(one));
    return entries;
}

QCoro::Task<std::vector<DanmakuServerEntry>>
DanmakuServerRepository::readHydrated(std::vector<DanmakuServerRow> rows) {
    auto query = [&db = db_, rows = std::move(rows)](DbConnection& c) {
        return withSecrets(c, db, rows);
    };
    QCoro::Task<std::vector<StoredServer>> reading = db_.run(std::move(query));
    const std::vector<StoredServer> stored = co_await std::move(reading);
    co_return hydrate(stored);
}

QCoro::Task<> DanmakuServerRepository::settle() {
    const SharedFuture<void> waiting = vault_->status().phase == VaultPhase::opening
                                           ? vault_->open()
                                           : vault_->retry();
    // A failure or the time limit leaves the server unreadable, and so out of the list.
    QCoro::Task<bool> settling = settlesWithin(options_.settleTimeout, options_.timers, waiting);
    co_await std::move(settling);
}

QCoro::Task<std::vector<DanmakuServerRow>> DanmakuServerRepository::getEnabledUsable() {
    QCoro::Task<std::vector<DanmakuServerRow>> reading = db_.danmakuDao().getEnabledServers();
    const std::vector<DanmakuServerRow> rows = co_await std::move(reading);
    QCoro::Task<std::vector<DanmakuServerEntry>> hydrating = readHydrated(rows);
    std::vector<DanmakuServerEntry> entries = co_await std::move(hydrating);
    const auto waitsForVault = [](const DanmakuServerEntry& entry) {
        return entry.status == CredentialStatus::pending ||
               entry.status == CredentialStatus::unavailable;
    };
    if (vault_ && std::any_of(entries.begin(), entries.end(), waitsForVault)) {
        QCoro::Task<> settling = settle();
        co_await std::move(settling);
        QCoro::Task<std::vector<DanmakuServerEntry>> again = readHydrated(rows);
        entries = co_await std::move(again);
    }
    std::vector<DanmakuServerRow> usable;
    qint64 unreadable = 0;
    qint64 unconfigured = 0;
    for (DanmakuServerEntry& entry : entries) {
        if (entry.status != CredentialStatus::ok)
            ++unreadable;
        else if (builtinWithoutHost(entry.server))
            ++unconfigured;
        else
            usable.push_back(std::move(entry.server));
    }
    if (unreadable > 0)
        fileLog().info(kDanmakuRepositoryTag,
                       QString::number(unreadable) +
                           QStringLiteral(" danmaku server(s) skipped: saved header value unreadable"));
    if (unconfigured > 0)
        fileLog().info(kDanmakuRepositoryTag,
                       QString::number(unconfigured) +
                           QStringLiteral(" built-in danmaku server(s) skipped: not configured"));
    co_return usable;
}

std::unique_ptr<Subscription> DanmakuServerRepository::watchAll(
    std::function<void(const std::vector<DanmakuServerEntry>&)> onResult,
    std::function<void(std::exception_ptr)> onError) {
    // Opening ends in a status change, which emits the list again with its new statuses.
    if (vault_)
        vault_->open();
    std::function<std::vector<StoredServer>(DbConnection&)> query = [&db = db_](DbConnection& c) {
        return withSecrets(c, db, db.danmakuDao().allServersOrdered(c));
    };
    std::weak_ptr<bool> alive = alive_;
    std::function<void(const std::vector<StoredServer>&)> deliver =
        [this, alive, onResult = std::move(onResult)](const std::vector<StoredServer>& stored) {
            if (alive.expired())
                return;
            onResult(hydrate(stored));
        };
    std::shared_ptr<QueryWatch> watch = db_.watch<std::vector<StoredServer>>(
        TableSet{kDanmakuServersTable}, std::move(query), std::move(deliver), std::move(onError));
    return std::make_unique<Subscription>([watch]() mutable { watch.reset(); });
}

// ---- writing

QCoro::Task<> DanmakuServerRepository::write(QString id, SecretFieldIntent intent,
                                             CredentialStatus status, RowWrite rowWrite) {
    if (!vault_ || !writer_) {
        if (intent.applicable && intent.value)
            throw DanmakuServerRepositoryStateError(
                QStringLiteral("DanmakuServerRepository has no vault: refusing to store a secret"));
        auto transaction = [rowWrite = std::move(rowWrite)](DbConnection& c) { rowWrite(c); };
        QCoro::Task<> writing = db_.transaction(std::move(transaction));
        co_await std::move(writing);
        co_return;
    }
    SecretFieldWriter* writer = writer_.get();
    AppDatabase* db = &db_;
    auto section = [writer, db, id = std::move(id), intent = std::move(intent), status,
                    rowWrite = std::move(rowWrite)](VaultWriter& vaultWriter) -> QCoro::Task<> {
        const std::vector<SecretFieldIntent> intents{intent};
        QCoro::Task<SecretWriteKeys> preparing = writer->keysFor(
            vaultWriter, SecretScope::danmakuServer, id, intents, isProblem(status));
        const SecretWriteKeys keys = co_await std::move(preparing);
        // Only a value the user could see in the form may be deleted by emptying it.
        const bool shownToUser =
            status == CredentialStatus::ok || status == CredentialStatus::rejectedByServer;
        auto transaction = [writer, id, intents, keys, shownToUser, rowWrite](DbConnection& c) {
            if (rowWrite(c))
                writer->apply(c, SecretScope::danmakuServer, id, intents, keys,
                              SecretWriteMode::save, shownToUser);
        };
        QCoro::Task<> writing = db->transaction(std::move(transaction));
        co_await std::move(writing);
    };
    QCoro::Task<> running = vault_->exclusive(std::move(section));
    co_await std::move(running);
}

QCoro::Task<QString> DanmakuServerRepository::insert(QString baseUrl,
                                                     std::optional<QString> headerName,
                                                     std::optional<QString> headerValue,
                                                     QString name) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Timestamp now = Clock::instance().now();
    const DanmakuServersCompanion row =
        DanmakuServersCompanion::insert(id, name, baseUrl, now, now, {}, {},
                                        danmakuHeaderNameSlot(headerName));
    RowWrite rowWrite = [&db = db_, row](DbConnection& c) {
        db.danmakuDao().insertServer(c, row);
        return true;
    };
    QCoro::Task<> writing =
        write(id, intentOf(headerName, headerValue), CredentialStatus::ok, std::move(rowWrite));
    co_await std::move(writing);
    co_return id;
}

QCoro::Task<> DanmakuServerRepository::update(QString id, QString baseUrl, CredentialStatus status,
                                              std::optional<QString> headerName,
                                              std::optional<QString> headerValue, QString name) {
    DanmakuServersCompanion changes;
    changes.name = name;
    changes.baseUrl = baseUrl;
    changes.headerName = danmakuHeaderNameSlot(headerName);
    changes.headerValue = Slot<QString>::null();
    changes.updatedAt = Clock::instance().now();
    RowWrite rowWrite = [&db = db_, id, changes](DbConnection& c) {
        return db.danmakuDao().updateServer(c, id, changes) > 0;
    };
    QCoro::Task<> writing =
        write(id, intentOf(headerName, headerValue), status, std::move(rowWrite));
    co_await std::move(writing);
}

QCoro::Task<> DanmakuServerRepository::deleteServer(QString id) {
    // The DAO never deletes a built-in row; its secrets go only with a deleted row.
    auto transaction = [&db = db_, id](DbConnection& c) {
        if (db.danmakuDao().deleteServer(c, id) > 0)
            db.vaultDao().deleteSecretsOf(c, kDanmakuServerScope, id);
    };
    if (!vault_) {
        QCoro::Task<> removing = db_.transaction(std::move(transaction));
        co_await std::move(removing);
        co_return;
    }
    AppDatabase* db = &db_;
    auto section = [db, transaction](VaultWriter&) -> QCoro::Task<> {
        QCoro::Task<> removing = db->transaction(transaction);
        co_await std::move(removing);
    };
    QCoro::Task<> running = vault_->exclusive(std::move(section));
    co_await std::move(running);
}

// ---- legacy plaintext header values

QCoro::Task<LegacyHeaderSweep> DanmakuServerRepository::migrateLegacyHeaderValues(
    std::function<void(const QString&)> debugAfterRow,
    std::function<void(const QString&)> debugBeforeCommit) {
    LegacyHeaderSweep sweep;
    auto clearBuiltins = [&db = db_](DbConnection& c) {
        DanmakuServersCompanion cleared;
        cleared.headerValue = Slot<QString>::null();
        const qint64 changed = c.update(
            cleared, QStringLiteral("\"is_builtin\" = 1 AND \"header_value\" IS NOT NULL"));
        if (changed > 0)
            AppMetaStore(db).write(c, QString::fromLatin1(AppMetaStore::kVacuumPending),
                                   QStringLiteral("1"));
        return changed;
    };
    QCoro::Task<qint64> clearing = db_.transaction(std::move(clearBuiltins));
    sweep.builtIn = co_await std::move(clearing);

    auto readLegacy = [&db = db_](DbConnection& c) {
        std::vector<DanmakuServerRow> legacy;
        for (DanmakuServerRow& row : db.danmakuDao().allServersOrdered(c)) {
            if (!row.isBuiltin && row.headerValue)
                legacy.push_back(std::move(row));
        }
        return legacy;
    };
    QCoro::Task<std::vector<DanmakuServerRow>> reading = db_.run(std::move(readLegacy));
    const std::vector<DanmakuServerRow> rows = co_await std::move(reading);

    for (const DanmakuServerRow& row : rows) {
        const SecretFieldIntent intent = intentOf(row.headerName, row.headerValue);
        if (!vault_ || !writer_) {
            ++sweep.skipped;
            continue;
        }
        SecretFieldWriter* writer = writer_.get();
        AppDatabase* db = &db_;
        const Timestamp now = Clock::instance().now().toUtc();
        auto section = [writer, db, row, intent, now,
                        debugBeforeCommit](VaultWriter& vaultWriter) -> QCoro::Task<LegacyHeaderOutcome> {
            const std::vector<SecretFieldIntent> intents{intent};
            QCoro::Task<SecretWriteKeys> preparing =
                writer->keysFor(vaultWriter, SecretScope::danmakuServer, row.id, intents);
            const SecretWriteKeys keys = co_await std::move(preparing);
            auto transaction = [writer, db, row, intents, keys, now,
                                debugBeforeCommit](DbConnection& c) {
                // A row another writer changed since it was read is left as that writer left it.
                const std::optional<DanmakuServerRow> current = c.selectSingleRow<DanmakuServerRow>(
                    QStringLiteral("SELECT * FROM \"danmaku_servers\" WHERE \"id\" = ?"), {row.id});
                if (!current || current->headerName != row.headerName ||
                    current->headerValue != row.headerValue)
                    return LegacyHeaderOutcome::changed;
                const SecretWriteOutcome written =
                    writer->apply(c, SecretScope::danmakuServer, row.id, intents, keys,
                                  SecretWriteMode::migrate);
                DanmakuServersCompanion sealed;
                sealed.headerValue = Slot<QString>::null();
                db->danmakuDao().updateServer(c, row.id, sealed);
                const AppMetaStore meta(*db);
                meta.write(c, QString::fromLatin1(AppMetaStore::kVacuumPending), QStringLiteral("1"));
                const QString migratedAt = QString::fromLatin1(AppMetaStore::kCredentialsMigratedAt);
                if (written.sealed > 0 && !meta.read(c, migratedAt))
                    meta.write(c, migratedAt, now.toIso8601());
                if (debugBeforeCommit)
                    debugBeforeCommit(row.id);
                return LegacyHeaderOutcome::sealed;
            };
            QCoro::Task<LegacyHeaderOutcome> migrating = db->transaction(std::move(transaction));
            co_return co_await std::move(migrating);
        };
        try {
            QCoro::Task<LegacyHeaderOutcome> running = vault_->exclusive(std::move(section));
            const LegacyHeaderOutcome outcome = co_await std::move(running);
            if (outcome == LegacyHeaderOutcome::sealed)
                ++sweep.migrated;
            else
                ++sweep.conflicts;
        } catch (const VaultUnavailableException& e) {
            fileLog().info(kDanmakuRepositoryTag,
                           QStringLiteral("a danmaku server keeps its plaintext header for now: ") +
                               nameOf(e.reason));
            ++sweep.skipped;
            continue;
        }
        if (debugAfterRow)
            debugAfterRow(row.id);
    }
    co_return sweep;
}

QCoro::Task<LegacySecretsScan> DanmakuServerRepository::scanLegacyHeaderValues() {
    auto readStored = [&db = db_](DbConnection& c) {
        std::vector<DanmakuServerRow> stored;
        for (DanmakuServerRow& row : db.danmakuDao().allServersOrdered(c)) {
            if (row.headerValue)
                stored.push_back(std::move(row));
        }
        return stored;
    };
    QCoro::Task<std::vector<DanmakuServerRow>> reading = db_.run(std::move(readStored));
    const std::vector<DanmakuServerRow> rows = co_await std::move(reading);
    std::vector<SecretFieldIntent> intents;
    for (const DanmakuServerRow& row : rows) {
        if (!row.isBuiltin)
            intents.push_back(intentOf(row.headerName, row.headerValue));
    }
    co_return LegacySecretsScan(qint64(rows.size()), LegacySecretsScan::classesToSeal(intents));
}

} // namespace kestro
