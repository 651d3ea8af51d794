#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/kestro_error.h"

namespace kestro {

struct CredentialSecretRow;

// A programming error in a call's arguments: which argument, what is wrong with it, and a
// text of the offending value that is safe to show (key bytes appear only as their length).
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(QString name, QString message, QString invalidValue);

    QString name;
    QString errorMessage;
    QString invalidValue;
};

// The owners of secrets. The wire name is stored in credential_secrets.scope and is part of
// every secret's additional authenticated data.
enum class SecretScope { source, danmakuServer };

// "source" or "danmaku_server".
QString toWire(SecretScope scope);
std::optional<SecretScope> secretScopeFromWire(const QString& name);
// "SecretScope.source"
QString toString(SecretScope scope);

// Where one secret belongs: the owner's kind and id and the field inside its configuration.
struct SecretLocator {
    SecretScope scope = SecretScope::source;
    QString ownerId;
    QString field;

    bool operator==(const SecretLocator&) const = default;
    // "SecretLocator(source/<owner id>/<field>)"
    QString toString() const;
};

// A secret field that holds several named values (a WebDAV source's custom headers), in
// their order. Names are unique.
using SecretFields = std::vector<std::pair<QString, QString>>;
// A plaintext secret: one text, or named texts.
using SecretValue = std::variant<QString, SecretFields>;

// One sealed value as a credential_secrets row stores it.
struct SealedSecret {
    int v = 1;
    QString kid;
    QByteArray nonce; // 12 bytes
    QByteArray ct;    // ciphertext, then the 16-byte tag

    bool operator==(const SealedSecret&) const = default;
    // "SealedSecret(v1, kid: <kid>, <n bytes>)": never the nonce or the ciphertext.
    QString toString() const;
};

// The envelope a "credential_secrets" row stores.
SealedSecret sealedOf(const CredentialSecretRow& row);

// The key-check record stored with each data key: proves that bytes read back from the key
// store are the key the record was made for.
struct VaultKeyCheck {
    QByteArray nonce;
    QByteArray ct;

    bool operator==(const VaultKeyCheck&) const = default;
};

enum class SecretEnvelopeFailure { unsupportedVersion, malformed, authentication };

// "unsupportedVersion", "malformed", "authentication"
QString toString(SecretEnvelopeFailure failure);

// An envelope that does not open. Callers treat it as a lost secret.
class SecretEnvelopeException : public KestroError {
public:
    explicit SecretEnvelopeException(SecretEnvelopeFailure failure);
    SecretEnvelopeFailure failure;
};

// Seals and opens format-1 envelopes: AES-256-GCM under a 32-byte data key, a fresh 12-byte
// nonce per seal, the 16-byte tag after the ciphertext, and additional authenticated data
// that binds the secret to its scope, owner, field and key id. The plaintext is the UTF-8
// JSON of the value. Everything is synchronous and touches nothing but its arguments.
class SecretEnvelope {
public:
    static constexpr int kVersion = 1;
    static constexpr int kKeyBytes = 32;
    static constexpr int kNonceBytes = 12;
    static constexpr int kTagBytes = 16;

    // Throws ArgumentError for a key of another length or an AAD part containing NUL.
    static SealedSecret seal(const SecretLocator& locator, const QByteArray& dek,
                             const QString& kid, const SecretValue& value);
    // Throws SecretEnvelopeException, or ArgumentError for a key of another length.
    static SecretValue open(const SecretLocator& locator, const QByteArray& dek,
                            const SealedSecret& sealed);
    // The secret label, scope wire name, owner id, field and kid, joined by single NUL bytes.
    static QByteArray aad(const SecretLocator& locator, const QString& kid);
    static VaultKeyCheck sealCheck(const QByteArray& dek, const QString& kid);
    // True only when the key opens the check and yields the check text; never throws for a
    // wrong key length or a broken check.
    static bool verifyCheck(const QByteArray& checkCt, const QByteArray& dek, const QString& kid,
                            const QByteArray& checkNonce);
    // 12 bytes from the cryptographically secure generator.
    static QByteArray newNonce();
    // The UTF-8 bytes of the value's JSON; throws ArgumentError for repeated field names.
    static QByteArray encodePlaintext(const SecretValue& value);
};

} // namespace kestro
