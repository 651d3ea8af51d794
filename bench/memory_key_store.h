/*
 * Holds keys in a std::map that lives as long as the object, behind the coroutine interface of a
 * device key store. No method awaits anything, so each answer comes straight from the map or from
 * a constant.
 */
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <map>
#include <nlohmann/json.hpp>

#include "kestro_keystore/device_key_store.h"

namespace kestro::bench {

// Keeps written keys in memory and reads them back.
class MemoryKeyStore : public DeviceKeyStore {
public:
    QCoro::Task<KeyReadResult> read(QString kid) override {
        auto found = keys_.find(kid);
        if (found == keys_.end())
            co_return KeyNotFound{};
        co_return KeyFound{found->second, KeyProtection::linuxSecretService};
    }
    // The secret class and the flag play no part; a second write under the same kid replaces the
    // earlier bytes.
    QCoro::Task<KeyWriteResult> write(QString kid, QByteArray dek, SecretClass, bool) override {
        keys_[kid] = dek;
        co_return KeyWriteOk{KeyProtection::linuxSecretService, 1, std::nullopt};
    }
    // Erasing a kid that was never written changes nothing and still answers KeyDeleted.
    QCoro::Task<KeyDeleteResult> remove(QString kid) override {
        keys_.erase(kid);
        co_return KeyDeleted{};
    }
    QCoro::Task<KeyListResult> list() override { co_return KeyListOk{}; }
    QCoro::Task<nlohmann::ordered_json> describe() override {
        co_return nlohmann::ordered_json::object();
    }

private:
    std::map<QString, QByteArray> keys_;
};

} // namespace kestro::bench
