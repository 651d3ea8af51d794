#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <exception>
#include <optional>

#include "toolkit/kestro_error.h"

namespace kestro {

// A raw Ed25519 public key the build trusts to sign the documents that steer it.
struct TrustedKey {
    QString name;
    QByteArray publicKey; // 32 bytes
    QString fingerprint;  // 16 lower-case hex digits: the start of the key's SHA-256

    bool operator==(const TrustedKey&) const = default;
    // "TrustedKey(primary, 0123456789abcdef)"
    QString toString() const;
};

// The signature check could not run at all (no worker, or an error inside it): the document
// is not checked, so it is not accepted either.
class SignatureCheckUnavailable : public KestroError {
public:
    explicit SignatureCheckUnavailable(std::exception_ptr cause);
    std::exception_ptr cause;
};

// The usable keys of the build's two slots ("primary", "backup"), in slot order.
QList<TrustedKey> embeddedTrustedKeys();
// A key from the Base64 of 32 raw bytes; none for empty, malformed, short or weak keys.
std::optional<TrustedKey> parseTrustedKey(const QString& name, const QString& text);
// Not 32 bytes, a y coordinate of p or more, or one of the curve's small-order points (the
// sign bit ignored): OpenSSL accepts those, and a signature under them proves nothing.
bool isWeakEd25519PublicKey(const QByteArray& bytes);
QString ed25519Fingerprint(const QByteArray& bytes);
// The 64 signature bytes of a detached signature file (Base64 text, at most 1,024 bytes of
// 7-bit ASCII, white space around it ignored); none otherwise.
std::optional<QByteArray> decodeDetachedSignature(const QByteArray& file);

// The first key under which the signature file verifies the exact payload bytes, or none.
// The check runs on a worker of `pool` (by default the "SignatureCheck" pool) and shares no
// data with the caller; fails with SignatureCheckUnavailable when it cannot run. No keys or an
// undecodable signature answer none without starting anything.
QCoro::Task<std::optional<TrustedKey>> verifyDetached(QByteArray payload, QByteArray signatureFile,
                                                      QList<TrustedKey> keys,
                                                      QThreadPool* pool = nullptr);

} // namespace kestro
