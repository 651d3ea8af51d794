// Seals fuzzed secrets and opens them again from rows that were changed the ways a damaged or
// hostile database changes them: the genuine row opens to its value, a changed one never opens,
// and whatever a row holds, open and verifyCheck fail only as their contracts say.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <openssl/evp.h>

#include "domain/security/secret_envelope.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

namespace {

const QByteArray kKey = QByteArray(SecretEnvelope::kKeyBytes, '\x5a');
const QByteArray kOtherKey = QByteArray(SecretEnvelope::kKeyBytes, '\xa5');

// A row whose plaintext is any bytes at all, as a faulty writer might have stored it: sealed
// under the right key and AAD, so that it passes authentication and reaches the decoding.
QByteArray sealedBytes(const QByteArray& plaintext, const QByteArray& nonce,
                       const QByteArray& aad) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                              EVP_CIPHER_CTX_free);
    QByteArray out(plaintext.size() + SecretEnvelope::kTagBytes, '\0');
    auto* cursor = reinterpret_cast<unsigned char*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(plaintext.constData());
    int length = 0;
    int tail = 0;
    const bool done =
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(kKey.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(aad.constData()),
                          int(aad.size())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cursor, &length, in, int(plaintext.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), cursor + length, &tail) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, SecretEnvelope::kTagBytes,
                            cursor + plaintext.size()) == 1;
    require(done);
    return out;
}

QByteArray flipped(QByteArray bytes, std::uint8_t at) {
    if (!bytes.isEmpty())
        bytes[at % bytes.size()] = char(bytes[at % bytes.size()] ^ (1 << (at % 8)));
    return bytes;
}

enum class Outcome { opened, refused };

// The contract of open: a value, a SecretEnvelopeException, or an ArgumentError for a key of
// the wrong length; nothing else may leave it.
Outcome openWithinContract(const SecretLocator& locator, const QByteArray& dek,
                           const SealedSecret& sealed, SecretValue* value) {
    try {
        *value = SecretEnvelope::open(locator, dek, sealed);
        return Outcome::opened;
    } catch (const SecretEnvelopeException&) {
        return Outcome::refused;
    } catch (const ArgumentError&) {
        require(dek.size() != SecretEnvelope::kKeyBytes);
        return Outcome::refused;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint8_t scope = input.byte();
    const std::size_t change = input.choice(9);
    const std::uint8_t at = input.byte();
    const QByteArrayList fields = input.fields(5);
    const auto text = [&](qsizetype i) { return QString::fromUtf8(fields.value(i)); };

    const SecretLocator locator{scope & 1 ? SecretScope::danmakuServer : SecretScope::source,
                                text(0), text(1)};
    const QString kid = text(2);
    SecretValue value = text(3);
    if (scope & 2) {
        SecretFields named;
        for (const QString& line : text(4).split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            named.emplace_back(line.first(std::max<qsizetype>(eq, 0)), line.sliced(eq + 1));
        }
        value = named;
    }

    SealedSecret sealed;
    try {
        sealed = SecretEnvelope::seal(locator, kKey, kid, value);
    } catch (const ArgumentError&) {
        return 0; // NUL in a text of the AAD, or a repeated field name: refused before sealing
    }
    SecretValue opened;
    require(openWithinContract(locator, kKey, sealed, &opened) == Outcome::opened &&
            opened == value);

    SecretLocator otherLocator = locator;
    QByteArray dek = kKey;
    SealedSecret row = sealed;
    bool forged = false;
    switch (change) {
    case 0:
        row.ct = flipped(row.ct, at);
        break;
    case 1:
        row.ct.truncate(row.ct.size() * at / 256);
        break;
    case 2:
        row.nonce = at & 1 ? flipped(row.nonce, at) : row.nonce.left(at % 16);
        break;
    case 3:
        row.v = at;
        break;
    case 4:
        row.kid = text(4);
        break;
    case 5:
        otherLocator.ownerId = text(4);
        otherLocator.field = text(at & 1);
        break;
    case 6:
        dek = at & 1 ? kOtherKey : kKey.left(at % 48);
        break;
    case 7:
        // Any plaintext, genuinely sealed, including texts the decoder was never meant to see.
        row.ct = sealedBytes(fields.value(4), row.nonce, SecretEnvelope::aad(locator, row.kid));
        forged = true;
        break;
    default:
        row.ct = flipped(row.ct, at);
        row.nonce = flipped(row.nonce, std::uint8_t(at + 1));
        row.kid = text(4);
        break;
    }
    const bool changed = row != sealed || otherLocator != locator || dek != kKey;
    opened = SecretValue();
    const Outcome outcome = openWithinContract(otherLocator, dek, row, &opened);
    if (!forged && changed)
        require(outcome == Outcome::refused);
    else if (!forged)
        require(outcome == Outcome::opened && opened == value);

    // The key check: genuine, it verifies; changed in any way, it fails without throwing.
    VaultKeyCheck check;
    try {
        check = SecretEnvelope::sealCheck(kKey, kid);
    } catch (const ArgumentError&) {
        return 0;
    }
    require(SecretEnvelope::verifyCheck(check.ct, kKey, kid, check.nonce));
    const QByteArray checkCt = change % 2 ? flipped(check.ct, at) : check.ct;
    const QByteArray checkNonce = change == 2 ? row.nonce : check.nonce;
    const QString checkKid = change >= 4 ? row.kid : kid;
    const bool checkChanged =
        checkCt != check.ct || checkNonce != check.nonce || checkKid != kid || dek != kKey;
    require(SecretEnvelope::verifyCheck(checkCt, dek, checkKid, checkNonce) == !checkChanged);
    return 0;
}
