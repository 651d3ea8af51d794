#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kestro::keystore {

class Keychain;

// The storage side of the keystore: each 32-byte data key under its kid, as one keychain item
// (account "dek." + kid), or, where the caller allows it and the system has no keychain to
// store into, as a file of the app's own. Every operation answers a finished reply map and
// never throws. Made afresh for each call; runs on the keystore's serial worker.
class KeychainVault {
public:
    // What replies report for keys held in files.
    static constexpr const char* kFileProtection = "linux.file";
    static constexpr const char* kItemLabel = "Kestro credential key";

    KeychainVault(QString service, QString keychainProtection, Keychain& keychain);

    QVariantMap read(const QString& kid) const;
    QVariantMap write(const QString& kid, const std::optional<QByteArray>& dek, const QString& cls,
                      bool allowFileFallback) const;
    QVariantMap remove(const QString& kid) const;
    QVariantMap list() const;
    // Touches neither the keychain nor the files.
    QVariantMap describe() const;

    // 1 to 64 characters from A-Z, a-z, 0-9, "_" and "-": always a plain file name.
    static bool isValidKid(const QString& kid);

    // The fallback folder: the app-data folder's "vault" folder, or nothing without one.
    static std::optional<QString> fileDir();

private:
    std::optional<QString> filePath(const QString& kid) const;
    QVariantMap writeFile(const QString& kid, const QByteArray& dek,
                          const QVariantMap& reason) const;

    QString service_;
    QString keychainProtection_;
    Keychain& keychain_;
};

} // namespace kestro::keystore
