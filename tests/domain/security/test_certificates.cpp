#include "test_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace kestro::test {

namespace {

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

Pkey newKey() {
    Pkey key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    require(bool(key), "key");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const QString& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension =
        X509V3_EXT_conf_nid(nullptr, &context, nid, value.toLatin1().constData());
    require(extension != nullptr, "extension");
    require(X509_add_ext(certificate, extension, -1) == 1, "add extension");
    X509_EXTENSION_free(extension);
}

void setName(X509_NAME* name, const QString& commonName) {
    require(X509_NAME_add_entry_by_txt(
                name, "CN", MBSTRING_UTF8,
                reinterpret_cast<const unsigned char*>(commonName.toUtf8().constData()), -1, -1,
                0) == 1,
            "name");
}

// The certificate before signing: version 3, a random serial, the validity and the subject.
Cert newCertificate(EVP_PKEY* key, const QString& commonName, std::chrono::seconds notBefore,
                    std::chrono::seconds notAfter) {
    Cert certificate(X509_new(), X509_free);
    require(bool(certificate), "certificate");
    require(X509_set_version(certificate.get(), 2) == 1, "version");
    unsigned char serial[16];
    require(RAND_bytes(serial, sizeof serial) == 1, "serial");
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), long(notBefore.count()));
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(notAfter.count()));
    require(X509_set_pubkey(certificate.get(), key) == 1, "public key");
    setName(X509_get_subject_name(certificate.get()), commonName);
    return certificate;
}

QByteArray pemOf(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, length);
    BIO_free(bio);
    return pem;
}

QByteArray pemOf(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, length);
    BIO_free(bio);
    return pem;
}

QString altNames(const LeafOptions& leaf) {
    QStringList names;
    for (const QString& dns : leaf.dnsNames)
        names.append(QStringLiteral("DNS:") + dns);
    for (const QString& ip : leaf.ipAddresses)
        names.append(QStringLiteral("IP:") + ip);
    return names.join(QLatin1Char(','));
}

TestCertificate makeLeaf(const LeafOptions& leaf, X509* issuer, EVP_PKEY* issuerKey) {
    Pkey key = newKey();
    Cert certificate = newCertificate(key.get(), leaf.commonName, leaf.notBefore, leaf.notAfter);
    X509* signer = issuer ? issuer : certificate.get();
    require(X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) == 1, "issuer");
    addExtension(certificate.get(), signer, NID_basic_constraints, QStringLiteral("CA:FALSE"));
    if (!leaf.dnsNames.isEmpty() || !leaf.ipAddresses.isEmpty()) {
        addExtension(certificate.get(), signer, NID_subject_alt_name, altNames(leaf));
    }
    require(X509_sign(certificate.get(), issuerKey ? issuerKey : key.get(), EVP_sha256()) > 0,
            "sign");
    return {pemOf(certificate.get()), pemOf(key.get())};
}

} // namespace

struct TestCertificateAuthority::Key {
    Pkey key{nullptr, EVP_PKEY_free};
    Cert certificate{nullptr, X509_free};
};

TestCertificateAuthority::TestCertificateAuthority(const QString& commonName)
    : key_(std::make_unique<Key>()) {
    key_->key = newKey();
    key_->certificate = newCertificate(key_->key.get(), commonName, std::chrono::seconds(-86400),
                                       std::chrono::seconds(10 * 365 * 86400));
    X509* certificate = key_->certificate.get();
    require(X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) == 1, "issuer");
    addExtension(certificate, certificate, NID_basic_constraints,
                 QStringLiteral("critical,CA:TRUE"));
    addExtension(certificate, certificate, NID_key_usage,
                 QStringLiteral("critical,keyCertSign,cRLSign"));
    addExtension(certificate, certificate, NID_subject_key_identifier, QStringLiteral("hash"));
    require(X509_sign(certificate, key_->key.get(), EVP_sha256()) > 0, "sign");
    root_ = {pemOf(certificate), pemOf(key_->key.get())};
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

TestCertificate TestCertificateAuthority::issue(const LeafOptions& leaf) const {
    return makeLeaf(leaf, key_->certificate.get(), key_->key.get());
}

TestCertificate TestCertificateAuthority::selfSigned(const LeafOptions& leaf) {
    return makeLeaf(leaf, nullptr, nullptr);
}

} // namespace kestro::test
