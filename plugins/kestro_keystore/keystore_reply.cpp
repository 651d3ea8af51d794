/*
 * Builds the maps the vault answers with and the word lists that describe them to the other side
 * of the channel. Keychain status numbers become short code words here, with the number kept
 * beside the word. The functions hold no state. The words are spelled out separately in the
 * builders, the vault and the contract, so a new or changed word must be entered in each place
 * that uses it.
 */
#include "keystore_reply.h"

#include <QStringList>

namespace kestro::keystore {

namespace {
// itemNotFound has no word of its own. When a write's read-back finds no item, the reply therefore
// carries "other" with platformCode -25300.
QString codeFor(qint32 status) {
    switch (status) {
    case KeychainStatus::interactionNotAllowed:
        return QStringLiteral("locked");
    case KeychainStatus::missingEntitlement:
        return QStringLiteral("missing_entitlement");
    case KeychainStatus::noDefaultKeychain:
        return QStringLiteral("no_default_keychain");
    case KeychainStatus::notAvailable:
        return QStringLiteral("ks_unavailable");
    case KeychainStatus::duplicateItem:
        return QStringLiteral("duplicate");
    // Two causes share one word; the platformCode, -25293 or -128, tells them apart.
    case KeychainStatus::authFailed:
    case KeychainStatus::userCanceled:
        return QStringLiteral("user_denied");
    default:
        return QStringLiteral("other");
    }
}
} // namespace

QVariantMap Reply::found(const QByteArray& bytes, const QString& protection) {
    return {{QStringLiteral("status"), QStringLiteral("found")},
            {QStringLiteral("bytes"), bytes},
            {QStringLiteral("protection"), protection}};
}

QVariantMap Reply::error(const QString& code, std::optional<qint32> platformCode,
                         std::optional<QString> detail) {
    QVariantMap map{{QStringLiteral("code"), code}};
    // Parts not given are left out of the map, not set to null, so their presence can be tested by
    // key. Numbers go out as 64-bit integers, here as in attempts.
    if (platformCode)
        map.insert(QStringLiteral("platformCode"), qint64(*platformCode));
    if (detail)
        map.insert(QStringLiteral("detail"), *detail);
    return map;
}

QVariantMap Reply::errorFor(qint32 status) {
    return error(codeFor(status), status);
}

QVariantMap Reply::writeOk(const QString& protection, int attempts,
                           std::optional<QVariantMap> fallbackReason) {
    QVariantMap map{{QStringLiteral("status"), QStringLiteral("ok")},
                    {QStringLiteral("protection"), protection},
                    {QStringLiteral("attempts"), qint64(attempts)}};
    // Only the file fallback passes a reason, so the reply to a keychain write lacks this key.
    if (fallbackReason)
        map.insert(QStringLiteral("fallbackReason"), *fallbackReason);
    return map;
}

QVariantMap Reply::writeFailed(const QVariantMap& error, int attempts) {
    return {{QStringLiteral("status"), QStringLiteral("failed")},
            {QStringLiteral("attempts"), qint64(attempts)},
            {QStringLiteral("error"), error}};
}

QVariantMap Wire::contract() {
    // Wraps each word list in a QVariant, as the values of the map below must be.
    auto list = [](std::initializer_list<const char*> words) {
        QStringList texts;
        for (const char* word : words)
            texts.append(QString::fromLatin1(word));
        return QVariant(texts);
    };
    return {
        {QStringLiteral("methods"),
         list({"read", "write", "delete", "list", "describe", "wireContract"})},
        {QStringLiteral("readStatus"), list({"found", "notFound", "unavailable", "corrupted"})},
        {QStringLiteral("writeStatus"), list({"ok", "failed"})},
        {QStringLiteral("deleteStatus"), list({"deleted", "failed"})},
        {QStringLiteral("listStatus"), list({"ok", "failed"})},
        {QStringLiteral("secretClass"), list({"portable", "device"})},
        // The protections this plug-in reports: the Secret Service, or its own file.
        {QStringLiteral("protection"), list({"linux.secret_service", "linux.file"})},
        {QStringLiteral("errorCode"),
         list({"ks_unavailable", "bad_format", "locked", "missing_entitlement",
               "no_default_keychain", "user_denied", "duplicate", "readback_mismatch", "io",
               "invalid_argument", "other"})},
        {QStringLiteral("events"), list({"protectedDataAvailable"})},
    };
}

} // namespace kestro::keystore
