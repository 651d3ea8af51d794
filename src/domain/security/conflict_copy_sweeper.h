#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "data/models/secret_class.h"
#include "domain/security/credential_sweeper.h"

namespace kestro {

class AppDatabase;
class CredentialVault;

// Makes every conflict copy of the library database as clean as the live one: gives the copy
// the live library's key records and runs a credential sweeper over it with key maintenance
// off. While copies exist, the live sweeper keeps retired keys (holdsKeys).
class ConflictCopySweeper {
public:
    static constexpr const char* kLogTag = "ConflictCopySweeper";

    // The copy files beside the live database, in sweep order.
    using CopyLister = std::function<QCoro::Task<QStringList>()>;
    // A database object over one copy; it refuses an unknown schema version at its first
    // statement.
    using CopyOpener = std::function<std::unique_ptr<AppDatabase>(QString file)>;
    // The vacuum gate of one copy file.
    using GateMaker = std::function<DeviceVacuumGate(QString file)>;
    // The owners of legacy secrets over a copy and its reduced vault.
    using OwnersMaker =
        std::function<LegacySecretOwners(AppDatabase& copy, CredentialVault& vault)>;

    enum class CopyOutcome { swept, sweptPending, upToDate, skipped, waiting };

    ConflictCopySweeper(AppDatabase& liveDb, CredentialVault& liveVault, CopyLister lister,
                        CopyOpener opener, GateMaker gateMaker, OwnersMaker ownersMaker = {});

    QCoro::Task<ConflictCopiesSweep> run();
    // Whether any conflict copy exists; true when the copies cannot be listed.
    QCoro::Task<bool> holdsKeys();

    // A per-copy gate: never in use, the live busy check, the copy file itself, and the
    // given free-space check.
    static DeviceVacuumGate
    copyGate(QString file, std::function<bool()> appBusy,
             std::function<QCoro::Task<std::optional<qint64>>(QString)> availableBytes);

private:
    QCoro::Task<CopyOutcome> sweepOne(QString file);
    QCoro::Task<CopyOutcome> sweepOpened(AppDatabase& copy, QString file);
    QCoro::Task<bool> prepareLiveKeys(std::vector<SecretClass> classes);

    AppDatabase& liveDb_;
    CredentialVault& liveVault_;
    CopyLister lister_;
    CopyOpener opener_;
    GateMaker gateMaker_;
    OwnersMaker ownersMaker_;
};

} // namespace kestro
