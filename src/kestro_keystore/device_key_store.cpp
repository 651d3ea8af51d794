/*
 * Holds the argument rules shared by the key stores and assembles the store the app uses: a
 * channel client wrapped in a guard. The checks throw ArgumentError, and both of those stores run
 * them before a call goes further.
 */
#include "kestro_keystore/device_key_store.h"

#include <QRegularExpression>

#include "domain/security/secret_envelope.h"
#include "kestro_keystore/guarded_device_key_store.h"
#include "kestro_keystore/method_channel_device_key_store.h"

namespace kestro {

DeviceKeyStore::DeviceKeyStore(QObject* parent) : QObject(parent) {}

DeviceKeyStore::~DeviceKeyStore() = default;

std::shared_ptr<DeviceKeyStore> DeviceKeyStore::platform() {
    return std::make_shared<GuardedDeviceKeyStore>(std::make_shared<MethodChannelDeviceKeyStore>(),
                                                   KeyStoreTimeouts{});
}

bool DeviceKeyStore::isValidKid(const QString& kid) {
    // Anchored at both ends of the text: "$" alone would also accept a trailing newline.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    // An empty kid and one of 65 characters both fail.
    return pattern.match(kid).hasMatch();
}

void DeviceKeyStore::checkKid(const QString& kid) {
    if (!isValidKid(kid)) {
        throw ArgumentError(QStringLiteral("kid"), QStringLiteral("must match [A-Za-z0-9_-]{1,64}"),
                            kid);
    }
}

void DeviceKeyStore::checkDek(const QByteArray& dek) {
    // A 31-byte key is reported as "<31 bytes>", so key material stays out of the error.
    if (dek.size() != kDekBytes) {
        throw ArgumentError(QStringLiteral("dek"), QStringLiteral("must be exactly 32 bytes"),
                            QStringLiteral("<%1 bytes>").arg(dek.size()));
    }
}

} // namespace kestro
