#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace kestro::test {

// A certificate made at test time, with its private key, both as PEM.
struct TestCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;

    QSslCertificate certificate() const { return QSslCertificate(certificatePem, QSsl::Pem); }
    QByteArray der() const { return certificate().toDer(); }
};

// What a leaf certificate says about itself. Times are offsets from now.
struct LeafOptions {
    QString commonName = QStringLiteral("kestro test server");
    QStringList dnsNames{QStringLiteral("localhost")};
    QStringList ipAddresses{QStringLiteral("127.0.0.1")};
    std::chrono::seconds notBefore{-3600};
    std::chrono::seconds notAfter{30 * 24 * 3600};
};

// A certificate authority made with libcrypto (P-256 keys, SHA-256 signatures).
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const QString& commonName = QStringLiteral("Kestro Test CA"));
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const TestCertificate& root() const { return root_; }
    TestCertificate issue(const LeafOptions& leaf) const;

    // A leaf that is its own issuer.
    static TestCertificate selfSigned(const LeafOptions& leaf);

private:
    struct Key;
    std::unique_ptr<Key> key_;
    TestCertificate root_;
};

} // namespace kestro::test
