/*
 * Decides whether a payload carries a valid detached Ed25519 signature from one of a list of
 * trusted keys, and which one. Keys arrive as base64 text and are screened for length and weak
 * points before they enter the list. verifyDetached decodes the signature file, tries the keys in
 * list order on a worker thread and returns the first match. An empty result means the payload is
 * not vouched for, whereas SignatureCheckUnavailable means the check itself could not run.
 */
#include "domain/remote_flags/signed_payload.h"

#include <QCryptographicHash>
#include <array>
#include <memory>
#include <openssl/evp.h>
#include <vector>

#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;
// A 64-byte signature takes 88 base64 characters with padding, so this cap leaves ample room for
// surrounding whitespace while bounding the decoding work.
constexpr qsizetype kMaxSignatureFileBytes = 1024;

using Key = std::array<unsigned char, kKeyBytes>;

// The y coordinates of the eight-torsion subgroup, as 32 little-endian bytes: 0 (order 4),
// 1 (the identity), p - 1 (order 2) and the two of the points of order 8.
const std::vector<Key>& smallOrderYs() {
    static const std::vector<Key> ys = [] {
        Key zero{};
        Key one{};
        one[0] = 1;
        Key pMinusOne;
        pMinusOne.fill(0xff);
        pMinusOne[0] = 0xec;
        pMinusOne[31] = 0x7f;
        const Key order8a{0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4,
                          0x89, 0xf2, 0xef, 0x98, 0xf0, 0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6,
                          0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05};
        const Key order8b{0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b,
                          0x76, 0x0d, 0x10, 0x67, 0x0f, 0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39,
                          0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a};
        return std::vector<Key>{zero, one, pMinusOne, order8a, order8b};
    }();
    return ys;
}

// Any decoding error gives an empty array, which the callers' exact length checks then refuse.
// Whitespace counts as an error, hence the trimming before each call.
QByteArray strictBase64(const QByteArray& text) {
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return *decoded;
}

using PublicKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// False covers a key that OpenSSL will not load and a failed setup as well as a signature that
// does not match.
bool verifiesUnder(const QByteArray& payload, const QByteArray& signature, const QByteArray& key) {
    PublicKey pkey(EVP_PKEY_new_raw_public_key(
                       EVP_PKEY_ED25519, nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size())),
                   EVP_PKEY_free);
    if (!pkey)
        return false;
    DigestContext ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes the message itself: the init takes no digest.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Just the result 1 means verified; OpenSSL uses 0 and other values for mismatch and errors,
    // so testing for non-zero would accept some failures.
    return EVP_DigestVerify(ctx.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(payload.constData()),
                            size_t(payload.size())) == 1;
}

// Runs on the worker: the index of the first key that verifies, or -1.
int firstVerifyingKey(const QByteArray& payload, const QByteArray& signature,
                      const QList<QByteArray>& keys) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (verifiesUnder(payload, signature, keys[i]))
            return int(i);
    }
    return -1;
}

} // namespace

QString TrustedKey::toString() const {
    return QStringLiteral("TrustedKey(") + name + QStringLiteral(", ") + fingerprint +
           QLatin1Char(')');
}

// The base class is initialised before the member, so the message is built from cause_ before it
// is moved away.
SignatureCheckUnavailable::SignatureCheckUnavailable(std::exception_ptr cause_)
    : KestroError(QStringLiteral("SignatureCheckUnavailable(") + describeException(cause_) +
                  QLatin1Char(')')),
      cause(std::move(cause_)) {}

// A slot whose text is empty or not a usable key is left out, so the list may be empty. The
// primary key comes first and is therefore tried first.
QList<TrustedKey> embeddedTrustedKeys() {
    QList<TrustedKey> keys;
    const std::pair<const char*, const char*> keySlots[] = {
        {"primary", KESTRO_TRUSTED_KEY_PRIMARY}, {"backup", KESTRO_TRUSTED_KEY_BACKUP}};
    for (const auto& [name, text] : keySlots) {
        if (auto key = parseTrustedKey(QString::fromLatin1(name), QString::fromLatin1(text)))
            keys << *key;
    }
    return keys;
}

std::optional<TrustedKey> parseTrustedKey(const QString& name, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QByteArray bytes = strictBase64(trimmed.toLatin1());
    if (bytes.size() != kKeyBytes || isWeakEd25519PublicKey(bytes))
        return std::nullopt;
    return TrustedKey{name, bytes, ed25519Fingerprint(bytes)};
}

// Input of the wrong length counts as weak too, so true means "do not use" in general.
bool isWeakEd25519PublicKey(const QByteArray& bytes) {
    if (bytes.size() != kKeyBytes)
        return true;
    Key y;
    for (int i = 0; i < kKeyBytes; ++i)
        y[size_t(i)] = static_cast<unsigned char>(bytes[i]);
    // The top bit holds the sign of x, not part of y. Clearing it lets one table entry match both
    // points that share a y.
    y[31] &= 0x7f;
    bool middleAllOnes = true;
    for (int i = 1; i <= 30; ++i)
        middleAllOnes = middleAllOnes && y[size_t(i)] == 0xff;
    // The prime p is 2^255 - 19, in little-endian bytes 0xed, thirty of 0xff, then 0x7f. A first
    // byte of 0xed to 0xff with that tail is thus p or more, an alias of a small y: p itself
    // stands for 0. With 0xec it is p - 1, which the table catches.
    if (y[31] == 0x7f && middleAllOnes && y[0] >= 0xed)
        return true; // y >= p: no canonical encoding
    for (const Key& small : smallOrderYs()) {
        if (small == y)
            return true;
    }
    return false;
}

// Eight bytes of the SHA-256 hash give 16 hex digits, a short label for telling keys apart in
// text.
QString ed25519Fingerprint(const QByteArray& bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(8).toHex());
}

std::optional<QByteArray> decodeDetachedSignature(const QByteArray& file) {
    if (file.isEmpty() || file.size() > kMaxSignatureFileBytes)
        return std::nullopt;
    for (const char c : file) {
        // The cast is needed because char may be signed, and a byte such as 0xC3 would then be
        // negative and pass the comparison.
        if (static_cast<unsigned char>(c) > 127)
            return std::nullopt;
    }
    const QByteArray signature = strictBase64(file.trimmed());
    if (signature.size() != kSignatureBytes)
        return std::nullopt;
    return signature;
}

// The arguments are taken by value because the coroutine suspends, and references to a caller's
// temporaries might not last that long.
QCoro::Task<std::optional<TrustedKey>> verifyDetached(QByteArray payload, QByteArray signatureFile,
                                                      QList<TrustedKey> keys, QThreadPool* pool) {
    if (keys.isEmpty())
        co_return std::nullopt;
    const std::optional<QByteArray> signature = decodeDetachedSignature(signatureFile);
    if (!signature)
        co_return std::nullopt;
    // Built in the same order as keys, so the index the worker returns picks the matching entry
    // with its name.
    QList<QByteArray> publicKeys;
    for (const TrustedKey& key : keys)
        publicKeys << key.publicKey;
    QThreadPool& workers = pool ? *pool : threadPool(QStringLiteral("SignatureCheck"), 2);
    int index = -1;
    try {
        // Deep copies: the worker shares no buffer with the caller.
        auto check = [payload = QByteArray(payload.constData(), payload.size()),
                      signature = QByteArray(signature->constData(), signature->size()),
                      publicKeys]() { return firstVerifyingKey(payload, signature, publicKeys); };
        QCoro::Task<int> checking = runOn(workers, std::move(check));
        index = co_await std::move(checking);
    } catch (...) {
        // A failure to start or finish the work must not look like a bad signature, so it leaves
        // as its own exception type with the cause attached.
        throw SignatureCheckUnavailable(std::current_exception());
    }
    if (index < 0 || index >= keys.size())
        co_return std::nullopt;
    co_return keys[index];
}

} // namespace kestro
