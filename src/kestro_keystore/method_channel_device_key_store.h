#pragma once

#include <QVariant>

#include "kestro_keystore/device_key_store.h"
#include "toolkit/method_channel.h"

namespace kestro {

class BinaryMessenger;

// The key store over the keystore plug-in's channel "com.kestro.keystore". It sends the
// operation's arguments, turns a missing plug-in or a platform error into the operation's
// failure, and decodes every reply map, treating anything it does not know as a bad reply.
// It never listens on "com.kestro.keystore/events".
class MethodChannelDeviceKeyStore : public DeviceKeyStore {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "com.kestro.keystore";
    static constexpr const char* kEventChannelName = "com.kestro.keystore/events";

    // The process messenger unless another is given (tests).
    explicit MethodChannelDeviceKeyStore(BinaryMessenger* messenger = nullptr,
                                         QObject* parent = nullptr);

    QCoro::Task<KeyReadResult> read(QString kid) override;
    QCoro::Task<KeyWriteResult> write(QString kid, QByteArray dek, SecretClass secretClass,
                                      bool allowFileFallback) override;
    QCoro::Task<KeyDeleteResult> remove(QString kid) override;
    QCoro::Task<KeyListResult> list() override;
    QCoro::Task<nlohmann::ordered_json> describe() override;

    // Reply decoding, one per operation; `reply` is what the channel answered.
    static KeyReadResult decodeReadReply(const QVariant& reply);
    static KeyWriteResult decodeWriteReply(const QVariant& reply);
    static KeyDeleteResult decodeDeleteReply(const QVariant& reply);
    static KeyListResult decodeListReply(const QVariant& reply);
    static nlohmann::ordered_json decodeDescribeReply(const QVariant& reply);
    // The error map of a reply; anything but a map is KeyStoreError(other).
    static KeyStoreError decodeError(const QVariant& value);

private:
    struct Invoked {
        QVariant reply;
        std::optional<KeyStoreError> error;
    };
    QCoro::Task<Invoked> invoke(QString method, QVariantMap arguments);

    MethodChannel channel_;
};

} // namespace kestro
