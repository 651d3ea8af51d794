#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace kestro::test {

// Keys and certificates made with openssl: a certificate authority ("ca"), a self-signed
// certificate for 127.0.0.1 ("self"), and two leaves the authority signs, "right" for the
// address 127.0.0.1 and "wrong" for the name wrong.example. Each name has its ".pem" and
// ".key". Key generation costs seconds, so the set is made once per build tree, in test-pki/
// beside the build's bin/ folder, keyed by the commands that make it, and every test process
// shares it.
class TestPki {
public:
    // The shared set, made by the first process that asks for it.
    static const TestPki& shared();

    QString path(const QString& name) const;
    const QString& dir() const { return dir_; }

private:
    explicit TestPki(QString dir) : dir_(std::move(dir)) {}

    QString dir_;
};

// The shared set's authority in Qt's default TLS configuration while it lives, so the test's
// clients trust the "right" leaf; the configuration before it comes back after.
class TrustedTestCa {
public:
    TrustedTestCa() : previous_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration configuration = previous_;
        configuration.addCaCertificates(QSslCertificate::fromPath(TestPki::shared().path("ca.pem")));
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    ~TrustedTestCa() { QSslConfiguration::setDefaultConfiguration(previous_); }
    TrustedTestCa(const TrustedTestCa&) = delete;
    TrustedTestCa& operator=(const TrustedTestCa&) = delete;

private:
    QSslConfiguration previous_;
};

} // namespace kestro::test
