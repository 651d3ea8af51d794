#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestro::keystore {

// The platform keychain as the vault uses it: generic-password items addressed by service and
// account, answering the keychain status numbers of KeychainStatus. Called on the keystore's
// serial worker only.
class Keychain {
public:
    virtual ~Keychain() = default;

    // Adds an item. An item that exists already answers duplicateItem and is left untouched.
    virtual qint32 add(const QString& service, const QString& account, const QString& label,
                       const QByteArray& data) = 0;

    struct Copy {
        qint32 status = 0;
        std::optional<QByteArray> data; // with success, when the item holds bytes
    };
    // The data of the matching item; itemNotFound when there is none.
    virtual Copy copyData(const QString& service, const QString& account) = 0;

    // Deletes every matching item; itemNotFound when there is none.
    virtual qint32 remove(const QString& service, const QString& account) = 0;

    struct Accounts {
        qint32 status = 0;
        QStringList accounts;
    };
    // The accounts of all items of the service; itemNotFound when there are none.
    virtual Accounts accounts(const QString& service) = 0;
};

} // namespace kestro::keystore
