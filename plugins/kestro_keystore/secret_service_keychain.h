#pragma once

#include <memory>

#include "keychain.h"

namespace kestro::keystore {

// The keychain on Linux: the session bus's Secret Service (GNOME Keyring, KWallet, KeePassXC)
// through libsecret's SecretService API. Items carry the attributes "service" and "account"
// and the 32 key bytes as a binary secret; new items go into the collection of the "default"
// alias.
//
// It never shows a prompt: nothing is unlocked and no collection is created, and a prompt the
// service asks for is dismissed. Outcomes answer as keychain statuses:
// - no session bus, or no Secret Service on it: add and copyData answer noDefaultKeychain;
//   remove and accounts see an empty keychain, so reclaiming and the reset can finish over
//   the fallback files;
// - no collection under the default alias: add answers noDefaultKeychain, and so does
//   copyData when nothing is found;
// - a locked item, or a locked default collection where nothing is found: interactionNotAllowed,
//   so a key behind a lock never reads as missing;
// - an item that exists already: add answers duplicateItem (the service would replace it);
// - a dismissed prompt: userCanceled.
// The bus connection and the service's session are kept between calls while they answer
// cleanly; key bytes never are.
class SecretServiceKeychain final : public Keychain {
public:
    SecretServiceKeychain();
    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain&) = delete;
    SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

    qint32 add(const QString& service, const QString& account, const QString& label,
               const QByteArray& data) override;
    Copy copyData(const QString& service, const QString& account) override;
    qint32 remove(const QString& service, const QString& account) override;
    Accounts accounts(const QString& service) override;

    struct Connection;

private:
    std::unique_ptr<Connection> connection_;
};

} // namespace kestro::keystore
