#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class AppDatabase;
class PreferencesStore;
class QueryWatch;

// The preference that holds the migration time the user has read the notice for.
inline const QString kCredentialsNoticeAckKey = QStringLiteral("credentials_migration_notice_ack");

// The migration time whose notice the user has read; none before the first.
class CredentialsNoticeAck : public Notifier<std::optional<QString>> {
public:
    explicit CredentialsNoticeAck(PreferencesStore& store, QObject* parent = nullptr);

    // A new value is published first, then stored; a failed write keeps it for this run.
    QCoro::Task<> acknowledge(QString value);

private:
    PreferencesStore& store_;
};

// When the stored secrets were moved into the vault, from app_meta, again after each change.
struct CredentialsMigrationTime {
    bool known = false; // the first read has answered
    std::optional<QString> value;
    bool operator==(const CredentialsMigrationTime&) const = default;
};

class CredentialsMigratedAt : public Notifier<CredentialsMigrationTime> {
public:
    explicit CredentialsMigratedAt(AppDatabase& db, QObject* parent = nullptr);
    ~CredentialsMigratedAt() override;

private:
    std::unique_ptr<QueryWatch> watch_;
};

// Whether the migration notice is still unread: a known migration time that the
// acknowledgement does not equal.
class CredentialsNoticePending : public Notifier<bool> {
public:
    CredentialsNoticePending(CredentialsMigratedAt& migratedAt, CredentialsNoticeAck& ack,
                             QObject* parent = nullptr);
};

extern const Provider<CredentialsNoticeAck> credentialsNoticeAckProvider;
extern const Provider<CredentialsMigratedAt> credentialsMigratedAtProvider;
extern const Provider<CredentialsNoticePending> credentialsMigrationNoticePendingProvider;

// Asks first (ResetSavedCredentialsDialog); on "Reset" runs SavedCredentialsReset and reports
// the outcome in a snack bar, also when the page that asked is gone meanwhile.
QCoro::Task<> confirmAndResetSavedCredentials(ProviderContainer& ref);

} // namespace kestro
