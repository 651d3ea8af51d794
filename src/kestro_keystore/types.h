#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <variant>

namespace kestro {

// How the key store protects a data key. A higher rank is a stronger protection; rank 0 marks
// the file-backed ones, which the vault never prefers on its own.
enum class KeyProtection {
    androidStrongbox,
    androidTee,
    androidSoftware,
    androidFile,
    appleKeychain,
    macosKeychain,
    macosFile,
    linuxSecretService,
    linuxFile,
};

// The wire name the key store reports and vault_keys.protection stores ("linux.file").
QString toWire(KeyProtection protection);
// The value whose wire name is exactly `wire`; nothing for any other text.
std::optional<KeyProtection> keyProtectionFromWire(const QString& wire);
int rankOf(KeyProtection protection);
// "KeyProtection.linuxFile"
QString toString(KeyProtection protection);

enum class KeyStoreErrorCode {
    ksSystemError,
    ksUnavailable,
    noSuchAlgorithm,
    linkageError,
    timeout,
    aeadBadTag,
    unrecoverableKey,
    keyInvalidated,
    badFormat,
    locked,
    missingEntitlement,
    noDefaultKeychain,
    userDenied,
    duplicate,
    readbackMismatch,
    io,
    invalidArgument,
    unsupported,
    other,
};

// "ks_system_error", ..., "other"
QString toWire(KeyStoreErrorCode code);
// The code with this wire name; `other` for any other text.
KeyStoreErrorCode keyStoreErrorCodeFromWire(const QString& wire);

struct KeyStoreError {
    KeyStoreErrorCode code = KeyStoreErrorCode::other;
    std::optional<qint64> platformCode;
    std::optional<QString> detail;

    bool operator==(const KeyStoreError&) const = default;
    // "KeyStoreError(locked, platformCode: -25308, detail: ...)"
    QString toString() const;
};

// ---- read
struct KeyFound {
    QByteArray bytes; // the 32 key bytes
    KeyProtection protection = KeyProtection::linuxFile;
    bool operator==(const KeyFound&) const = default;
};
struct KeyNotFound {
    bool operator==(const KeyNotFound&) const = default;
};
struct KeyUnavailable {
    KeyStoreError error;
    bool operator==(const KeyUnavailable&) const = default;
};
struct KeyCorrupted {
    KeyStoreError error;
    bool operator==(const KeyCorrupted&) const = default;
};
using KeyReadResult = std::variant<KeyFound, KeyNotFound, KeyUnavailable, KeyCorrupted>;

// ---- write
struct KeyWriteOk {
    KeyProtection protection = KeyProtection::linuxFile;
    int attempts = 0;
    std::optional<KeyStoreError> fallbackReason;
    bool operator==(const KeyWriteOk&) const = default;
};
struct KeyWriteFailed {
    KeyStoreError error;
    int attempts = 0;
    bool operator==(const KeyWriteFailed&) const = default;
};
using KeyWriteResult = std::variant<KeyWriteOk, KeyWriteFailed>;

// ---- delete
struct KeyDeleted {
    bool operator==(const KeyDeleted&) const = default;
};
struct KeyDeleteFailed {
    KeyStoreError error;
    bool operator==(const KeyDeleteFailed&) const = default;
};
using KeyDeleteResult = std::variant<KeyDeleted, KeyDeleteFailed>;

// ---- list
struct KeyListOk {
    QStringList kids;
    bool operator==(const KeyListOk&) const = default;
};
struct KeyListFailed {
    KeyStoreError error;
    bool operator==(const KeyListFailed&) const = default;
};
using KeyListResult = std::variant<KeyListOk, KeyListFailed>;

// Text forms for logs: a found key shows only its length, never its bytes.
QString toString(const KeyReadResult& result);
QString toString(const KeyWriteResult& result);
QString toString(const KeyDeleteResult& result);
QString toString(const KeyListResult& result);

// One time limit per key-store operation.
struct KeyStoreTimeouts {
    std::chrono::milliseconds read{5000};
    std::chrono::milliseconds write{10000};
    std::chrono::milliseconds remove{5000};
    std::chrono::milliseconds list{5000};
    std::chrono::milliseconds describe{5000};
};

} // namespace kestro
