/*
 * Reports the state of the credential vault, the migration of credentials, rejected certificates
 * and prompts to enter credentials again, with values cut down to fixed labels. Repeats are held
 * back in two ways: the vault and migration reports compare with a mark in the preferences, which
 * outlasts the process, while the certificate and re-entry reports take a key in a set that lasts
 * as long as the process. What passes goes through sendSecurity, which drops it unless the
 * telemetry client is initialised.
 */
#include "domain/diagnostics/security_analytics.h"

#include <QMap>

#include "core/preferences/preferences_store.h"
#include "domain/analytics/analytics_gate.h"
#include "domain/analytics/release_normalizers.h"
#include "kestro_keystore/types.h"
#include "tamb_status/tamb_status.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

namespace {
using Json = nlohmann::ordered_json;
const QString kSecurityTag = QStringLiteral("SecurityAnalytics");
const QString kVaultStatusKey = QStringLiteral("security_vault_status_reported");
const QString kMigratedKey = QStringLiteral("security_credentials_migrated_reported");

// True the first time this process takes the key.
bool firstInProcess(const QString& key) {
    // The set belongs to the shared gate, not to this class, so keys need to be distinct across
    // its users; prefixes such as "cert:" and "reentry:" keep the groups here apart.
    QSet<QString>& taken = AnalyticsGate::instance().processKeys;
    if (taken.contains(key))
        return false;
    taken.insert(key);
    return true;
}

QCoro::Task<> sendSecurity(QString eventName, Json properties) {
    if (!TambStatus::isInitialized())
        co_return;
    co_await trackAnalyticsQuietly(QStringLiteral("security"), eventName, std::move(properties));
}

// Turns the key protection into its label. "none" stands for an absent protection and for a value
// outside the enum.
QString protectionWire(const std::optional<KeyProtection>& protection) {
    if (!protection)
        return QStringLiteral("none");
    switch (*protection) {
    case KeyProtection::androidStrongbox:
        return QStringLiteral("strongbox");
    case KeyProtection::androidTee:
        return QStringLiteral("tee");
    case KeyProtection::androidSoftware:
        return QStringLiteral("software");
    case KeyProtection::androidFile:
        return QStringLiteral("android_file");
    case KeyProtection::appleKeychain:
        return QStringLiteral("keychain");
    case KeyProtection::macosKeychain:
        return QStringLiteral("macos_keychain");
    case KeyProtection::macosFile:
        return QStringLiteral("macos_file");
    case KeyProtection::linuxSecretService:
        return QStringLiteral("linux_secret_service");
    case KeyProtection::linuxFile:
        return QStringLiteral("linux_file");
    }
    return QStringLiteral("none");
}

// Lets through only the listed names, matched exactly, so free text never reaches an event: "smb"
// stays, while "SMB" becomes "unknown".
QString sourceTypeWire(const QString& name) {
    for (const char* known : {"smb", "emby", "jellyfin", "webdav", "m3u8", "local"})
        if (name == QLatin1String(known))
            return name;
    return QStringLiteral("unknown");
}

// Gives the cause only for states that call for action. For ok and pending it is empty, and
// reportCredentialsReentryShown then sends nothing.
std::optional<QString> reentryCause(CredentialStatus status) {
    switch (status) {
    case CredentialStatus::needsReentry:
        return QStringLiteral("lost");
    case CredentialStatus::unavailable:
        return QStringLiteral("unavailable");
    case CredentialStatus::rejectedByServer:
        return QStringLiteral("server_rejected");
    case CredentialStatus::ok:
    case CredentialStatus::pending:
        break;
    }
    return std::nullopt;
}

// Hides the exact count: 3 gives "2_5", 6 gives "6_plus", and a negative count falls in with "0".
QString sourcesBucket(qint64 sources) {
    if (sources <= 0)
        return QStringLiteral("0");
    if (sources == 1)
        return QStringLiteral("1");
    return sources <= 5 ? QStringLiteral("2_5") : QStringLiteral("6_plus");
}

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// The vault reports, one after another, so a repeated state is seen as one.
AsyncMutex& vaultReports() {
    static AsyncMutex mutex;
    return mutex;
}
} // namespace

// Sends the vault's state when it differs from the last one reported. Only that last state is
// remembered, so going from ok to lost and back to ok gives three events, and a new build reports
// an unchanged state again.
QCoro::Task<> SecurityAnalytics::reportVaultStatus(VaultStatus status) {
    if (!TambStatus::isInitialized())
        co_return;
    const VaultSummary summary = status.summary();
    QString state;
    switch (summary.state) {
    case VaultSummaryState::checking:
        // The check has not finished, so there is no state to report or remember yet.
        co_return;
    // An empty vault is reported like a working one; what sets them apart is whether the key was
    // made in this process.
    case VaultSummaryState::empty:
    case VaultSummaryState::ok:
        state = status.keyCreatedThisProcess ? QStringLiteral("created") : QStringLiteral("ok");
        break;
    case VaultSummaryState::unavailable:
        state = QStringLiteral("unavailable");
        break;
    case VaultSummaryState::lost:
        state = QStringLiteral("lost");
        break;
    }
    // QMap iterates by sorted key, so the report key runs lost_reason, platform, protection,
    // status whatever order is written here.
    const QMap<QString, QString> fields{
        {QStringLiteral("platform"), platformWire(QStringLiteral("linux"))},
        {QStringLiteral("protection"), protectionWire(summary.protection)},
        {QStringLiteral("status"), state},
        {QStringLiteral("lost_reason"),
         summary.lostReason ? snakeCase(nameOf(*summary.lostReason)) : QStringLiteral("none")}};
    try {
        // Held to the end of the try block, over the comparison, the sending and the new mark.
        // Otherwise two equal reports could both read the old mark and both be sent.
        const auto held = co_await vaultReports().lock();
        PreferencesStore* store = co_await analyticsPreferences();
        QString reportKey = QString::number(analyticsBuildNumber());
        for (auto it = fields.begin(); it != fields.end(); ++it)
            reportKey += QLatin1Char('|') + it.key() + QLatin1Char('=') + it.value();
        if (store->getString(kVaultStatusKey) == reportKey)
            co_return;
        Json properties = Json::object();
        // The event keeps its own property order, apart from the sorted order of the report key.
        for (const char* key : {"platform", "protection", "status", "lost_reason"})
            properties[key] = fields.value(QString::fromLatin1(key)).toStdString();
        co_await sendSecurity(QStringLiteral("vault_status"), std::move(properties));
        // Marked only after sending, so an exception before this leaves the old mark and the next
        // call tries again.
        co_await store->setString(kVaultStatusKey, reportKey);
    } catch (...) {
        bestEffort(FailureLevel::debug, kSecurityTag, QStringLiteral("vault_status"));
    }
}

QCoro::Task<> SecurityAnalytics::reportCredentialsMigrated(CredentialsMigratedFacts facts) {
    if (!TambStatus::isInitialized())
        co_return;
    try {
        PreferencesStore* store = co_await analyticsPreferences();
        // The mark holds no build or facts, so once it is set no later migration is reported, even
        // with other counts.
        if (store->getBool(kMigratedKey).value_or(false))
            co_return;
        Json properties{{"sources_bucket", sourcesBucket(facts.sources).toStdString()},
                        {"had_danmaku", yesNo(facts.hadDanmaku).toStdString()},
                        {"scrubbed", yesNo(facts.scrubbed).toStdString()}};
        co_await sendSecurity(QStringLiteral("credentials_migrated"), std::move(properties));
        co_await store->setBool(kMigratedKey, true);
    } catch (...) {
        bestEffort(FailureLevel::debug, kSecurityTag, QStringLiteral("credentials_migrated"));
    }
}

QCoro::Task<> SecurityAnalytics::reportTlsCaBundleRejected() {
    // The key is fixed, so at most one such event goes out per process.
    if (!firstInProcess(QStringLiteral("bundle_rejected")))
        co_return;
    Json properties{{"platform", platformWire(QStringLiteral("linux")).toStdString()}};
    co_await sendSecurity(QStringLiteral("tls_ca_bundle_rejected"), std::move(properties));
}

QCoro::Task<> SecurityAnalytics::reportTlsCertRejected(TlsProbeResult diagnosis, QString phase,
                                                       QString sourceTypeName) {
    // The values are worked out before the repeat check because together they form its key: the
    // same problem at another hop or in another phase is a new event. Any phase other than
    // "midstream" is reported as "open".
    const QStringList values{sourceTypeWire(sourceTypeName), platformWire(QStringLiteral("linux")),
                             snakeCase(toString(diagnosis.problem)), toString(diagnosis.hop),
                             toString(diagnosis.osTrusts),
                             phase == QLatin1String("midstream") ? phase : QStringLiteral("open")};
    if (!firstInProcess(QStringLiteral("cert:") + values.join(QLatin1Char('|'))))
        co_return;
    // Pairs with values by position, so the two lists have to keep the same order and length.
    const QStringList keys{"source_type", "platform", "reason", "hop", "os_trusts", "phase"};
    Json properties = Json::object();
    for (int i = 0; i < keys.size(); ++i)
        properties[keys[i].toStdString()] = values[i].toStdString();
    co_await sendSecurity(QStringLiteral("tls_cert_rejected"), std::move(properties));
}

QCoro::Task<> SecurityAnalytics::reportCredentialsReentryShown(CredentialStatus status,
                                                               QString sourceTypeName) {
    const std::optional<QString> cause = reentryCause(status);
    if (!cause)
        co_return;
    const QString sourceType = sourceTypeWire(sourceTypeName);
    // Cause and source type are both in the key, so "lost" for smb and "lost" for webdav are each
    // reported once per process.
    if (!firstInProcess(QStringLiteral("reentry:") + *cause + QLatin1Char('|') + sourceType))
        co_return;
    Json properties{{"cause", cause->toStdString()}, {"source_type", sourceType.toStdString()}};
    co_await sendSecurity(QStringLiteral("credentials_reentry_shown"), std::move(properties));
}

} // namespace kestro
