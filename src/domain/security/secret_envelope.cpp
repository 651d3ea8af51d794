/*
 * Seals secret values with AES-256-GCM and opens them again. A value becomes JSON, is encrypted
 * under a 32-byte key with a fresh nonce, and is bound through associated data to its scope,
 * owner, field and kid, so an envelope copied to another row fails to open. Damaged or mismatched
 * envelopes raise SecretEnvelopeException, wrong arguments ArgumentError, and cipher faults a
 * plain KestroError. A key check is a fixed text sealed the same way, which shows whether key
 * bytes match a kid without touching a secret.
 */
#include "domain/security/secret_envelope.h"

#include <climits>
#include <memory>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string_view>

#include "data/database/rows/credential_secret_row.h"

namespace kestro {

namespace {

// Part of every stored envelope and key check: never change them once data exists.
constexpr std::string_view kSecretLabel = "kestro.secret.v1"; // 16 characters
// A label of its own keeps a key check from being opened as a secret, or the reverse, even under
// the same key and kid.
constexpr std::string_view kCheckLabel = "kestro.check.v1";   // 15 characters
constexpr std::string_view kCheckText = "kestro-vault-check"; // 18 characters
static_assert(kSecretLabel.size() == 16 && kCheckLabel.size() == 15 && kCheckText.size() == 18);

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// A fault of the cipher itself (not a bad tag): it passes through to the caller unchanged.
[[noreturn]] void cipherFault(const char* step) {
    throw KestroError(QStringLiteral("AES-256-GCM failed: %1").arg(QLatin1String(step)));
}

// Plaintext and key material are wiped from buffers this file owns before they are freed.
void wipe(QByteArray& bytes) {
    // OPENSSL_cleanse is not optimised away as a plain memset before a free can be. data()
    // detaches a shared QByteArray, so the bytes are overwritten only if no other copy shares the
    // buffer.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

const unsigned char* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// OpenSSL gets a bare pointer and reads 32 bytes whatever the array holds, so a shorter key would
// be read past its end. The error names the length, not the bytes.
void checkKey(const QByteArray& dek) {
    if (dek.size() != SecretEnvelope::kKeyBytes) {
        throw ArgumentError(QStringLiteral("dek"), QStringLiteral("must be exactly 32 bytes"),
                            QStringLiteral("<%1 bytes>").arg(dek.size()));
    }
}

// The NUL between parts keeps their borders distinct: "ab", "c" and "a", "bc" would otherwise both
// join to "abc". That holds only while no part contains a NUL itself, hence the refusal.
QByteArray joinNul(std::initializer_list<QString> parts) {
    QByteArray joined;
    bool first = true;
    for (const QString& part : parts) {
        if (part.contains(QChar(0))) {
            throw ArgumentError(QStringLiteral("aad"), QStringLiteral("must not contain NUL"),
                                part);
        }
        if (!first)
            joined.append('\0');
        joined.append(part.toUtf8());
        first = false;
    }
    return joined;
}

// For the kid "k1" this gives 15 + 1 + 2 = 18 bytes.
QByteArray checkAad(const QString& kid) {
    return joinNul({QString::fromLatin1(kCheckLabel.data(), qsizetype(kCheckLabel.size())), kid});
}

// Answers the ciphertext with the tag appended, the layout decrypt() splits again; an empty
// plaintext gives the tag alone.
QByteArray encrypt(const QByteArray& dek, const QByteArray& nonce, const QByteArray& plaintext,
                   const QByteArray& aad) {
    checkKey(dek);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        cipherFault("context");
    // The order matters: the cipher first, then the nonce length, and only then the key and nonce,
    // because the length decides how many nonce bytes are read.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(dek), bytesOf(nonce)) != 1) {
        cipherFault("init");
    }
    int written = 0;
    // A null output pointer marks the input as associated data, which has to go in before any
    // text.
    if (!aad.isEmpty() &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &written, bytesOf(aad), int(aad.size())) != 1) {
        cipherFault("aad");
    }
    // GCM ciphertext is as long as its plaintext, so 5 bytes of text need 5 + kTagBytes and the
    // tag starts at offset 5.
    QByteArray out(plaintext.size() + SecretEnvelope::kTagBytes, Qt::Uninitialized);
    auto* cursor = reinterpret_cast<unsigned char*>(out.data());
    int length = 0;
    if (!plaintext.isEmpty() && EVP_EncryptUpdate(ctx.get(), cursor, &length, bytesOf(plaintext),
                                                  int(plaintext.size())) != 1) {
        cipherFault("update");
    }
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), cursor + length, &tail) != 1)
        cipherFault("final");
    // The tag exists only once the final step has run.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, SecretEnvelope::kTagBytes,
                            cursor + plaintext.size()) != 1) {
        cipherFault("tag");
    }
    return out;
}

QByteArray decrypt(const QByteArray& dek, const QByteArray& nonce, const QByteArray& ctWithTag,
                   const QByteArray& aad) {
    // Checked before the subtraction below, which would otherwise give a negative length. Input of
    // exactly kTagBytes passes and stands for an empty plaintext.
    if (nonce.size() != SecretEnvelope::kNonceBytes || ctWithTag.size() < SecretEnvelope::kTagBytes)
        throw SecretEnvelopeException(SecretEnvelopeFailure::malformed);
    checkKey(dek);
    const qsizetype ctLength = ctWithTag.size() - SecretEnvelope::kTagBytes;
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        cipherFault("context");
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(dek), bytesOf(nonce)) != 1) {
        cipherFault("init");
    }
    int written = 0;
    if (!aad.isEmpty() &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &written, bytesOf(aad), int(aad.size())) != 1) {
        cipherFault("aad");
    }
    // What is written here is unverified until the final step accepts the tag, so it must not be
    // used earlier.
    QByteArray plaintext(ctLength, Qt::Uninitialized);
    auto* cursor = reinterpret_cast<unsigned char*>(plaintext.data());
    int length = 0;
    if (ctLength > 0 &&
        EVP_DecryptUpdate(ctx.get(), cursor, &length, bytesOf(ctWithTag), int(ctLength)) != 1) {
        cipherFault("update");
    }
    QByteArray tag = ctWithTag.right(SecretEnvelope::kTagBytes);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, SecretEnvelope::kTagBytes,
                            tag.data()) != 1) {
        cipherFault("tag");
    }
    int tail = 0;
    // A wrong key, different associated data and altered ciphertext all end here and cannot be
    // told apart.
    if (EVP_DecryptFinal_ex(ctx.get(), cursor + length, &tail) != 1) {
        wipe(plaintext);
        throw SecretEnvelopeException(SecretEnvelopeFailure::authentication);
    }
    return plaintext;
}

// A JSON string becomes a QString, and an object of strings becomes fields in their stored order,
// which ordered_json preserves. Numbers, arrays, null and nested objects are malformed; an empty
// object gives an empty field list.
SecretValue decodePlaintext(const QByteArray& bytes) {
    // The parser rejects ill-formed UTF-8 as a format error, like any other bad JSON.
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(bytes.cbegin(), bytes.cend());
    } catch (const nlohmann::ordered_json::exception&) {
        // parse_error, and out_of_range for a number beyond a double ("4999999E4144414").
        throw SecretEnvelopeException(SecretEnvelopeFailure::malformed);
    }
    if (json.is_string())
        return QString::fromStdString(json.get_ref<const std::string&>());
    if (!json.is_object())
        throw SecretEnvelopeException(SecretEnvelopeFailure::malformed);
    SecretFields fields;
    fields.reserve(json.size());
    for (const auto& [name, value] : json.items()) {
        if (!value.is_string())
            throw SecretEnvelopeException(SecretEnvelopeFailure::malformed);
        fields.emplace_back(QString::fromStdString(name),
                            QString::fromStdString(value.get_ref<const std::string&>()));
    }
    return fields;
}

} // namespace

// The base class is initialised first, so the message is built before the parameters are moved
// into the members.
ArgumentError::ArgumentError(QString name, QString message, QString invalidValue)
    : std::invalid_argument(QStringLiteral("Invalid argument (%1): %2: %3")
                                .arg(name, message, invalidValue)
                                .toStdString()),
      name(std::move(name)), errorMessage(std::move(message)),
      invalidValue(std::move(invalidValue)) {}

// These names are part of the associated data: renaming one would make every envelope already
// sealed in that scope fail authentication.
QString toWire(SecretScope scope) {
    switch (scope) {
    case SecretScope::source:
        return QStringLiteral("source");
    case SecretScope::danmakuServer:
        return QStringLiteral("danmaku_server");
    }
    return {};
}

// Searching through toWire() keeps both directions in step, but a new scope must also be added to
// this list. Matching is case-sensitive, and an unknown name gives nullopt.
std::optional<SecretScope> secretScopeFromWire(const QString& name) {
    for (SecretScope scope : {SecretScope::source, SecretScope::danmakuServer}) {
        if (toWire(scope) == name)
            return scope;
    }
    return std::nullopt;
}

QString toString(SecretScope scope) {
    switch (scope) {
    case SecretScope::source:
        return QStringLiteral("SecretScope.source");
    case SecretScope::danmakuServer:
        return QStringLiteral("SecretScope.danmakuServer");
    }
    return {};
}

QString SecretLocator::toString() const {
    return QStringLiteral("SecretLocator(%1/%2/%3)").arg(toWire(scope), ownerId, field);
}

// Shows the size of ct, tag included, and never its bytes.
QString SealedSecret::toString() const {
    return QStringLiteral("SealedSecret(v%1, kid: %2, <%3 bytes>)").arg(v).arg(kid).arg(ct.size());
}

QString toString(SecretEnvelopeFailure failure) {
    switch (failure) {
    case SecretEnvelopeFailure::unsupportedVersion:
        return QStringLiteral("unsupportedVersion");
    case SecretEnvelopeFailure::malformed:
        return QStringLiteral("malformed");
    case SecretEnvelopeFailure::authentication:
        return QStringLiteral("authentication");
    }
    return {};
}

SecretEnvelopeException::SecretEnvelopeException(SecretEnvelopeFailure failure)
    : KestroError(QStringLiteral("SecretEnvelopeException(%1)").arg(toString(failure))),
      failure(failure) {}

// The order of the parts is fixed by the envelopes already stored. Scope source, owner "7", field
// "token" and kid "k1" give 16 + 6 + 1 + 5 + 2 bytes plus 4 separators, 34 in all.
QByteArray SecretEnvelope::aad(const SecretLocator& locator, const QString& kid) {
    return joinNul({QString::fromLatin1(kSecretLabel.data(), qsizetype(kSecretLabel.size())),
                    toWire(locator.scope), locator.ownerId, locator.field, kid});
}

// GCM loses its protection when a nonce repeats under one key, so each seal draws a new one. A
// generator failure throws, since the buffer would otherwise hold uninitialised bytes.
QByteArray SecretEnvelope::newNonce() {
    QByteArray nonce(kNonceBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes) != 1) {
        throw KestroError(QStringLiteral("the secure random generator failed"));
    }
    return nonce;
}

// The text abc is encoded with its quotes as 5 bytes, and a single field user with value a as
// {"user":"a"}.
QByteArray SecretEnvelope::encodePlaintext(const SecretValue& value) {
    nlohmann::ordered_json json;
    if (const auto* text = std::get_if<QString>(&value)) {
        json = text->toStdString();
    } else {
        json = nlohmann::ordered_json::object();
        for (const auto& [name, fieldValue] : std::get<SecretFields>(value)) {
            const std::string key = name.toStdString();
            // Without this check the assignment below would silently replace the earlier field's
            // value.
            if (json.contains(key)) {
                throw ArgumentError(QStringLiteral("value"),
                                    QStringLiteral("must not repeat a field name"), name);
            }
            json[key] = fieldValue.toStdString();
        }
    }
    return QByteArray::fromStdString(json.dump());
}

// The key and the associated data are checked before the plaintext is encoded, so a bad argument
// throws before a readable copy is made here.
SealedSecret SecretEnvelope::seal(const SecretLocator& locator, const QByteArray& dek,
                                  const QString& kid, const SecretValue& value) {
    checkKey(dek);
    const QByteArray associated = aad(locator, kid);
    QByteArray nonce = newNonce();
    QByteArray plaintext = encodePlaintext(value);
    QByteArray ct = encrypt(dek, nonce, plaintext, associated);
    wipe(plaintext);
    return SealedSecret{kVersion, kid, nonce, ct};
}

// The dek must be the key that sealed.kid names; choosing it is the caller's part. The version is
// checked first, as the other fields are only understood for kVersion.
SecretValue SecretEnvelope::open(const SecretLocator& locator, const QByteArray& dek,
                                 const SealedSecret& sealed) {
    if (sealed.v != kVersion)
        throw SecretEnvelopeException(SecretEnvelopeFailure::unsupportedVersion);
    // The kid and the locator come from a stored row: no envelope was ever sealed with a NUL in
    // them, so one there is a damaged row, not a caller's error.
    if (sealed.kid.contains(QChar(0)) || locator.ownerId.contains(QChar(0)) ||
        locator.field.contains(QChar(0))) {
        // Without this, joinNul() would report the same damage as an ArgumentError.
        throw SecretEnvelopeException(SecretEnvelopeFailure::malformed);
    }
    QByteArray plaintext = decrypt(dek, sealed.nonce, sealed.ct, aad(locator, sealed.kid));
    // The decrypted bytes are wiped whether decoding succeeds or throws, and the bare throw passes
    // the exception on unchanged.
    try {
        SecretValue value = decodePlaintext(plaintext);
        wipe(plaintext);
        return value;
    } catch (...) {
        wipe(plaintext);
        throw;
    }
}

VaultKeyCheck SecretEnvelope::sealCheck(const QByteArray& dek, const QString& kid) {
    checkKey(dek);
    const QByteArray associated = checkAad(kid);
    QByteArray nonce = newNonce();
    // Wraps the constant without copying it, which works because the literal lives as long as the
    // program.
    const QByteArray text =
        QByteArray::fromRawData(kCheckText.data(), qsizetype(kCheckText.size()));
    return VaultKeyCheck{nonce, encrypt(dek, nonce, text, associated)};
}

bool SecretEnvelope::verifyCheck(const QByteArray& checkCt, const QByteArray& dek,
                                 const QString& kid, const QByteArray& checkNonce) {
    // These two cases would make decrypt() or checkAad() throw ArgumentError; here they simply
    // mean that the key does not match.
    if (dek.size() != kKeyBytes || kid.contains(QChar(0)))
        return false;
    QByteArray plaintext;
    try {
        plaintext = decrypt(dek, checkNonce, checkCt, checkAad(kid));
    } catch (const SecretEnvelopeException&) {
        // Covers a malformed nonce or ciphertext as well as a failed tag. A cipher fault is not
        // caught, so it is not mistaken for a wrong key.
        return false;
    }
    const bool matches =
        plaintext == QByteArray::fromRawData(kCheckText.data(), qsizetype(kCheckText.size()));
    wipe(plaintext);
    return matches;
}

// The range test comes before the cast because narrowing could turn a stored 4294967297 into 1;
// such a version becomes 0 instead.
SealedSecret sealedOf(const CredentialSecretRow& row) {
    // A version that does not fit is no version this build knows.
    const int v = row.v >= INT_MIN && row.v <= INT_MAX ? int(row.v) : 0;
    return SealedSecret{v, row.kid, row.nonce, row.ct};
}

} // namespace kestro
