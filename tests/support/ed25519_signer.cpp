/*
 * Derives an Ed25519 key pair from a 32-byte seed through libcrypto's EVP calls and signs byte
 * arrays with it. The object keeps the seed and the public key; the private key object is rebuilt
 * from the seed for each signature and freed when the call ends.
 */
#include "support/ed25519_signer.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace kestro::test {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Key privateKeyOf(const QByteArray& seed) {
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(seed.constData()),
                                         size_t(seed.size())),
            EVP_PKEY_free);
    // libcrypto returns null for a seed that is not 32 bytes long, so a wrong length ends here.
    if (!key)
        throw std::runtime_error("not an Ed25519 seed");
    return key;
}

QByteArray randomSeed() {
    QByteArray seed(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(seed.data()), int(seed.size())) != 1)
        throw std::runtime_error("no random bytes");
    return seed;
}

} // namespace

Ed25519Signer::Ed25519Signer() : Ed25519Signer(randomSeed()) {}

Ed25519Signer::Ed25519Signer(const QByteArray& seed) : seed_(seed) {
    const Key key = privateKeyOf(seed_);
    size_t length = 32;
    publicKey_.resize(32);
    EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey_.data()),
                                &length);
}

QByteArray Ed25519Signer::sign(const QByteArray& message) const {
    const Key key = privateKeyOf(seed_);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t length = 64;
    // Ed25519 does its own hashing, so the digest argument stays null and the message goes in by
    // one EVP_DigestSign call; the update and final calls do not work with this key type.
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size())) != 1)
        throw std::runtime_error("signing failed");
    return signature;
}

QByteArray Ed25519Signer::signatureFile(const QByteArray& message) const {
    return sign(message).toBase64() + '\n';
}

} // namespace kestro::test
