#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

#include "data/models/secret_class.h"
#include "kestro_keystore/types.h"

namespace kestro {

// The device's key store as the vault sees it: 32-byte data keys under kids. Ordinary
// failures are members of each operation's result family, never exceptions; only argument
// errors (a bad kid, a key of another length) are thrown, as programming errors.
class DeviceKeyStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kDekBytes = 32;

    ~DeviceKeyStore() override;

    virtual QCoro::Task<KeyReadResult> read(QString kid) = 0;
    // allowFileFallback lets the plug-in keep the key in a private file when the system has
    // no keychain to store it in.
    virtual QCoro::Task<KeyWriteResult> write(QString kid, QByteArray dek, SecretClass secretClass,
                                              bool allowFileFallback) = 0;
    virtual QCoro::Task<KeyDeleteResult> remove(QString kid) = 0;
    // The kids the store holds.
    virtual QCoro::Task<KeyListResult> list() = 0;
    // Facts for diagnostics, in the order the store gave them.
    virtual QCoro::Task<nlohmann::ordered_json> describe() = 0;

    // The store the app's vault uses: the channel client behind the time limits.
    static std::shared_ptr<DeviceKeyStore> platform();

    // 1 to 64 characters from A-Z, a-z, 0-9, "_" and "-".
    static bool isValidKid(const QString& kid);
    // ArgumentError "kid" / "must match [A-Za-z0-9_-]{1,64}" for an invalid kid.
    static void checkKid(const QString& kid);
    // ArgumentError "dek" / "must be exactly 32 bytes" with only the length as the value.
    static void checkDek(const QByteArray& dek);

signals:
    // The plug-in's "protectedDataAvailable" event. Nothing on this platform sends it.
    void protectedDataAvailable();

protected:
    explicit DeviceKeyStore(QObject* parent = nullptr);
};

} // namespace kestro
