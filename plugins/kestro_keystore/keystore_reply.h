#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kestro::keystore {

// The keychain status numbers the vault tells apart. They are the macOS keychain's; the
// Linux keychain layer reports its outcomes as the same numbers, so the wire stays one.
namespace KeychainStatus {
inline constexpr qint32 success = 0;
inline constexpr qint32 itemNotFound = -25300;
inline constexpr qint32 noDefaultKeychain = -25307;
inline constexpr qint32 interactionNotAllowed = -25308; // locked
inline constexpr qint32 missingEntitlement = -34018;
inline constexpr qint32 notAvailable = -25291;
inline constexpr qint32 duplicateItem = -25299;
inline constexpr qint32 authFailed = -25293;
inline constexpr qint32 userCanceled = -128;
// Any other failure of the keychain layer.
inline constexpr qint32 internalComponent = -2070;
} // namespace KeychainStatus

// Builders of the keystore channel's reply maps.
namespace Reply {
// {"status": "found", "bytes": the bytes, "protection": protection}
QVariantMap found(const QByteArray& bytes, const QString& protection);
// {"code", "platformCode" when given, "detail" when given}
QVariantMap error(const QString& code, std::optional<qint32> platformCode = std::nullopt,
                  std::optional<QString> detail = std::nullopt);
// The error map of a keychain status: its code from the status table and the status number.
QVariantMap errorFor(qint32 status);
// {"status": "ok", "protection", "attempts", "fallbackReason" when given}
QVariantMap writeOk(const QString& protection, int attempts,
                    std::optional<QVariantMap> fallbackReason = std::nullopt);
// {"status": "failed", "attempts", "error"}
QVariantMap writeFailed(const QVariantMap& error, int attempts);
} // namespace Reply

namespace Wire {
// The channel's vocabulary, answered by "wireContract".
QVariantMap contract();
} // namespace Wire

} // namespace kestro::keystore
