/*
 * Works out whether the notice about moved credentials is still due, and runs the confirmed reset
 * of saved credentials. Two notifiers feed a third: one follows the migration time in the
 * database, one holds the acknowledged time from the preferences, and CredentialsNoticePending
 * recomputes its bool when either changes. The providers build them on demand, and building the
 * pending one reads the other two first. The reset stands apart from this chain and reports
 * through the router's snack bar.
 */
#include "presentation/pages/settings/credential_settings.h"

#include <typeinfo>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/app_meta_store.h"
#include "data/database/database_providers.h"
#include "domain/security/saved_credentials_reset.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/confirm_route.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

const QString kCredentialSettingsTag = QStringLiteral("CredentialSettings");

// Compares the two times as optionals, so a missing acknowledgement differs from any real time.
// With a known time "A", an ack of none or "B" gives true and an ack of "A" gives false. Before
// the first database answer, or with no time stored, the result is false whatever the ack.
bool noticePending(const CredentialsMigrationTime& migratedAt, const std::optional<QString>& ack) {
    return migratedAt.known && migratedAt.value && ack != migratedAt.value;
}

} // namespace

// The state starts from the stored preference, so a notice read in an earlier run counts from the
// first read on. The store is kept by reference and has to outlive this notifier.
CredentialsNoticeAck::CredentialsNoticeAck(PreferencesStore& store, QObject* parent)
    : Notifier<std::optional<QString>>(store.getString(kCredentialsNoticeAckKey), parent),
      store_(store) {}

QCoro::Task<> CredentialsNoticeAck::acknowledge(QString value) {
    // Acknowledging the same time again neither publishes nor writes, so callers may repeat the
    // call freely.
    if (state() == value)
        co_return;
    // Publishing before the write lets CredentialsNoticePending turn false at once, without
    // waiting for the disk.
    publish(value);
    try {
        QCoro::Task<> writing = store_.setString(kCredentialsNoticeAckKey, value);
        co_await std::move(writing);
    } catch (const std::exception&) {
        // The dot stays away for this run and comes back at the next start.
        bestEffort(FailureLevel::warning, kCredentialSettingsTag,
                   QStringLiteral("storing the notice acknowledgement"));
    }
}

// Starts with known = false, which keeps "not read yet" apart from "read, and no time stored"; the
// first answer of the watch sets known to true even when the value is empty.
CredentialsMigratedAt::CredentialsMigratedAt(AppDatabase& db, QObject* parent)
    : Notifier<CredentialsMigrationTime>({}, parent) {
    // The value callback captures this, so the watch is held as a member and goes away together
    // with the notifier.
    watch_ = AppMetaStore(db).watch(
        QString::fromLatin1(AppMetaStore::kCredentialsMigratedAt),
        [this](const std::optional<QString>& value) { publish({true, value}); },
        [](std::exception_ptr failure) {
            try {
                // An exception_ptr cannot be inspected directly; rethrowing it is the way to reach
                // the catch below.
                std::rethrow_exception(failure);
            } catch (const std::exception&) {
                // Without the time no notice is due; the row keeps its plain look.
                bestEffort(FailureLevel::warning, kCredentialSettingsTag,
                           QStringLiteral("reading the migration time"));
            }
        });
}

// Defined here because the header only forward-declares QueryWatch, and unique_ptr needs the
// complete type to delete it.
CredentialsMigratedAt::~CredentialsMigratedAt() = default;

CredentialsNoticePending::CredentialsNoticePending(CredentialsMigratedAt& migratedAt,
                                                   CredentialsNoticeAck& ack, QObject* parent)
    : Notifier<bool>(noticePending(migratedAt.state(), ack.state()), parent) {
    // The base was initialised with the same rule, so the state is right before any signal
    // arrives; this lambda serves later changes. It reads both sources afresh, whichever of them
    // fired.
    const auto recompute = [this, m = &migratedAt, a = &ack] {
        publish(noticePending(m->state(), a->state()));
    };
    // Passing this as the context object ends the connection when the notifier is destroyed, so
    // the lambda does not run on a dead one.
    connect(&migratedAt, &NotifierBase::changed, this, recompute);
    connect(&ack, &NotifierBase::changed, this, recompute);
}

const Provider<CredentialsNoticeAck> credentialsNoticeAckProvider{
    "credentialsNoticeAckProvider", [](ProviderContainer& c) {
        return std::make_shared<CredentialsNoticeAck>(c.read(sharedPreferencesProvider));
    }};

const Provider<CredentialsMigratedAt> credentialsMigratedAtProvider{
    "credentialsMigratedAtProvider", [](ProviderContainer& c) {
        return std::make_shared<CredentialsMigratedAt>(c.read(databaseProvider));
    }};

const Provider<CredentialsNoticePending> credentialsMigrationNoticePendingProvider{
    "credentialsMigrationNoticePendingProvider", [](ProviderContainer& c) {
        return std::make_shared<CredentialsNoticePending>(c.read(credentialsMigratedAtProvider),
                                                          c.read(credentialsNoticeAckProvider));
    }};

QCoro::Task<> confirmAndResetSavedCredentials(ProviderContainer& ref) {
    // Taken before any wait: the outcome shows even when the page has closed meanwhile.
    AppRouter* router = &ref.read(routerProvider);
    SavedCredentialsReset* reset = &ref.read(savedCredentialsResetProvider);
    // The router may be destroyed while the question or the reset is pending, so it is tested
    // after each wait through this guarded pointer.
    QPointer<AppRouter> alive(router);
    QCoro::Task<bool> asking = confirmInModal(
        *router,
        RouteComponent::ofType(QStringLiteral("ResetSavedCredentialsDialog"), QVariantMap{}));
    const bool confirmed = co_await std::move(asking);
    if (!alive || !confirmed)
        co_return;
    SnackBarRequest outcome{.floating = true};
    try {
        QCoro::Task<VaultResetResult> running = reset->run();
        const VaultResetResult result = co_await std::move(running);
        // Success needs both parts: failed = 0 with a complete listing is clean, while failed = 2,
        // or failed = 0 with listFailed set, gives the partial text and the warning tone.
        const bool clean = result.failed == 0 && !result.listFailed;
        outcome.text = trId(clean ? "credentials.settings.resetDone"
                                  : "credentials.settings.resetPartial");
        outcome.tone = clean ? SnackBarTone::success : SnackBarTone::warning;
    } catch (const std::exception& e) {
        // The error's text may name a key or a path: the type alone goes to the log.
        fileLog().warning(kCredentialSettingsTag,
                          QStringLiteral("reset failed: ") + typeNameOf(typeid(e)));
        outcome.text = trId("credentials.settings.resetFailed");
        outcome.tone = SnackBarTone::error;
    }
    if (alive)
        router->snackBars().show(outcome);
}

} // namespace kestro
