#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/credential_status.h"
#include "data/models/media_source.h"
#include "domain/security/legacy_secrets_scan.h"
#include "toolkit/subscription.h"

namespace kestro {

// A stored source with its secrets merged in, and its stored sort order.
struct MediaSourceWithOrder {
    MediaSource source;
    qint64 sortOrder = 0;
    bool operator==(const MediaSourceWithOrder&) const = default;
};

// Turns "sources" rows into sources and back, with their secrets sealed apart. Every read
// goes to the database and the vault; nothing is cached.
class SourceRepository {
public:
    virtual ~SourceRepository() = default;

    virtual QCoro::Task<std::optional<MediaSource>> get(QString id) = 0;
    // In table order.
    virtual QCoro::Task<std::vector<MediaSource>> getAll() = 0;
    // Ids without a row are missing from the answer.
    virtual QCoro::Task<QHash<QString, MediaSource>> getByIds(std::vector<QString> ids) = 0;
    // Follows the ordered source list; every emission is hydrated, and the list is emitted
    // again when the vault's status changes. Ends when the subscription is destroyed.
    [[nodiscard]] virtual std::unique_ptr<Subscription>
    watchAllOrdered(std::function<void(const std::vector<MediaSourceWithOrder>&)> onResult,
                    std::function<void(std::exception_ptr)> onError) = 0;

    virtual QCoro::Task<> insert(MediaSource source, qint64 sortOrder) = 0;
    // The source as stored before the update, or nothing when no row has its id (then
    // nothing is written). `editedFrom` is the status the source had when editing began.
    virtual QCoro::Task<std::optional<MediaSource>>
    update(MediaSource source, std::optional<CredentialStatus> editedFrom) = 0;
    // The removed source, read before removal.
    virtual QCoro::Task<std::optional<MediaSource>> deleteSource(QString id) = 0;

    // Gives the vault a chance, bounded in time, to leave the given problem state.
    virtual QCoro::Task<> settle(CredentialStatus status) = 0;

    virtual bool isLoginRejected(const QString& id) const = 0;
    virtual void markLoginRejected(const QString& id) = 0;
    virtual void clearLoginRejected(const QString& id) = 0;

    // Moves plaintext secrets of rows written by older versions into the vault.
    virtual QCoro::Task<LegacySecretsSweep> migrateLegacySecrets() = 0;
    virtual QCoro::Task<LegacySecretsScan> scanLegacySecrets() = 0;
};

} // namespace kestro
