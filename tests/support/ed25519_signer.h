#pragma once

#include <QByteArray>
#include <QString>

namespace kestro::test {

// An Ed25519 key pair made with libcrypto, to sign documents served in a test.
class Ed25519Signer {
public:
    // A fresh random key pair.
    Ed25519Signer();
    // The pair of a 32-byte secret seed.
    explicit Ed25519Signer(const QByteArray& seed);

    QByteArray seed() const { return seed_; }
    QByteArray publicKey() const { return publicKey_; }
    QString publicKeyBase64() const { return QString::fromLatin1(publicKey_.toBase64()); }
    // The 64 raw signature bytes over the message.
    QByteArray sign(const QByteArray& message) const;
    // A detached signature file: the signature's Base64 and a newline.
    QByteArray signatureFile(const QByteArray& message) const;

private:
    QByteArray seed_;
    QByteArray publicKey_;
};

} // namespace kestro::test
