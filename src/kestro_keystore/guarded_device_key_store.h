#pragma once

#include <memory>

#include "kestro_keystore/device_key_store.h"

namespace kestro {

// Bounds every call of the inner store by its time limit and turns whatever the inner store
// throws into the operation's failure. A call that runs out of time is not cancelled: its late
// answer is dropped. Argument errors are checked first and thrown, as programming errors.
class GuardedDeviceKeyStore : public DeviceKeyStore {
    Q_OBJECT
public:
    explicit GuardedDeviceKeyStore(std::shared_ptr<DeviceKeyStore> inner,
                                   KeyStoreTimeouts timeouts = {}, QObject* parent = nullptr);

    QCoro::Task<KeyReadResult> read(QString kid) override;
    QCoro::Task<KeyWriteResult> write(QString kid, QByteArray dek, SecretClass secretClass,
                                      bool allowFileFallback) override;
    QCoro::Task<KeyDeleteResult> remove(QString kid) override;
    QCoro::Task<KeyListResult> list() override;
    QCoro::Task<nlohmann::ordered_json> describe() override;

    const KeyStoreTimeouts& timeouts() const { return timeouts_; }

private:
    std::shared_ptr<DeviceKeyStore> inner_;
    KeyStoreTimeouts timeouts_;
};

} // namespace kestro
