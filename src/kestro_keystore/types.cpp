/*
 * Translates key-store protections and error codes to and from their wire names, and renders
 * results as log text. Two constant tables hold the names, and both are indexed by the numeric
 * value of their enum, so their order is tied to the declarations in types.h. Going from a value
 * to text is a direct index; going back is a linear search that ends in nothing for a protection
 * and in `other` for an error code. The result texts are built from those wire names and from
 * KeyStoreError::toString.
 */
#include "kestro_keystore/types.h"

#include <array>
#include <utility>

#include "toolkit/overloaded.h"

namespace kestro {

namespace {

// One row of the protection table: `name` is the enumerator's spelling, used for log text, while
// `wire` is the form that gets stored and exchanged. Changing a `wire` string makes values already
// stored under the old one unreadable to keyProtectionFromWire.
struct ProtectionInfo {
    KeyProtection value;
    const char* name;
    const char* wire;
    int rank;
};

// Rows must stand in the order of the KeyProtection enumerators, because infoOf finds a row by
// position and not by its `value` field. Swapping two rows would still compile, but would give
// both protections the other's name and rank. A new enumerator needs its row at the same position
// and a larger array size.
constexpr std::array<ProtectionInfo, 9> kProtections{{
    {KeyProtection::androidStrongbox, "androidStrongbox", "android.strongbox", 3},
    {KeyProtection::androidTee, "androidTee", "android.tee", 2},
    {KeyProtection::androidSoftware, "androidSoftware", "android.software", 1},
    {KeyProtection::androidFile, "androidFile", "android.file", 0},
    {KeyProtection::appleKeychain, "appleKeychain", "apple.keychain", 2},
    {KeyProtection::macosKeychain, "macosKeychain", "macos.keychain", 2},
    {KeyProtection::macosFile, "macosFile", "macos.file", 0},
    // This platform's keychain and the plug-in's own file, ranked as the keychain and the
    // file fallback are everywhere.
    {KeyProtection::linuxSecretService, "linuxSecretService", "linux.secret_service", 2},
    {KeyProtection::linuxFile, "linuxFile", "linux.file", 0},
}};

// The cast is not range-checked, so `protection` must be a declared enumerator. For example
// linuxFile is the ninth enumerator, value 8, and picks the last row.
const ProtectionInfo& infoOf(KeyProtection protection) {
    return kProtections[std::size_t(protection)];
}

// Position is the code: entry i is the wire name of KeyStoreErrorCode(i), in both directions.
// "locked" is at index 9, as `locked` is in the enum. Inserting a code in the middle of the enum
// means inserting its name at the same place here; too few names would leave null pointers at the
// end without a compile error.
constexpr std::array<const char*, 19> kErrorCodeWires{"ks_system_error",
                                                      "ks_unavailable",
                                                      "no_such_algorithm",
                                                      "linkage_error",
                                                      "timeout",
                                                      "aead_bad_tag",
                                                      "unrecoverable_key",
                                                      "key_invalidated",
                                                      "bad_format",
                                                      "locked",
                                                      "missing_entitlement",
                                                      "no_default_keychain",
                                                      "user_denied",
                                                      "duplicate",
                                                      "readback_mismatch",
                                                      "io",
                                                      "invalid_argument",
                                                      "unsupported",
                                                      "other"};

} // namespace

QString toWire(KeyProtection protection) {
    return QString::fromLatin1(infoOf(protection).wire);
}

// The match is exact and case-sensitive: "linux.file" gives linuxFile, while "Linux.file" or the
// log name "linuxFile" gives nothing. The caller has to handle the empty result, since no
// protection serves as a default.
std::optional<KeyProtection> keyProtectionFromWire(const QString& wire) {
    for (const ProtectionInfo& info : kProtections) {
        if (wire == QLatin1String(info.wire))
            return info.value;
    }
    return std::nullopt;
}

// Ranks order protections but do not identify them: androidTee, both Apple keychains and
// linuxSecretService share rank 2, and the three file-backed ones share 0.
int rankOf(KeyProtection protection) {
    return infoOf(protection).rank;
}

QString toString(KeyProtection protection) {
    return QStringLiteral("KeyProtection.") + QString::fromLatin1(infoOf(protection).name);
}

QString toWire(KeyStoreErrorCode code) {
    return QString::fromLatin1(kErrorCodeWires[std::size_t(code)]);
}

// The index of the matching name is cast straight back to the enum, so "timeout" at index 4
// becomes KeyStoreErrorCode(4). An unknown name and a literal "other" give the same result, so the
// original text is lost unless the caller keeps it.
KeyStoreErrorCode keyStoreErrorCodeFromWire(const QString& wire) {
    for (std::size_t i = 0; i < kErrorCodeWires.size(); ++i) {
        if (wire == QLatin1String(kErrorCodeWires[i]))
            return KeyStoreErrorCode(i);
    }
    return KeyStoreErrorCode::other;
}

QString KeyStoreError::toString() const {
    QString text = QStringLiteral("KeyStoreError(") + toWire(code);
    // Presence decides and not the value: a platform code of 0 is still printed, and so is an
    // empty detail.
    if (platformCode)
        text += QStringLiteral(", platformCode: ") + QString::number(*platformCode);
    if (detail)
        text += QStringLiteral(", detail: ") + *detail;
    return text + QLatin1Char(')');
}

QString toString(const KeyReadResult& result) {
    // The visitor needs a lambda for each alternative of the variant, so adding one to
    // KeyReadResult stops this from compiling until its text is written here. A found 32-byte key
    // in the file store reads "KeyFound(<32 bytes>, linux.file)".
    return std::visit(Overloaded{[](const KeyFound& found) {
                                     return QStringLiteral("KeyFound(<%1 bytes>, %2)")
                                         .arg(found.bytes.size())
                                         .arg(toWire(found.protection));
                                 },
                                 [](const KeyNotFound&) { return QStringLiteral("KeyNotFound()"); },
                                 [](const KeyUnavailable& unavailable) {
                                     return QStringLiteral("KeyUnavailable(") +
                                            unavailable.error.toString() + QLatin1Char(')');
                                 },
                                 [](const KeyCorrupted& corrupted) {
                                     return QStringLiteral("KeyCorrupted(") +
                                            corrupted.error.toString() + QLatin1Char(')');
                                 }},
                      result);
}

QString toString(const KeyWriteResult& result) {
    return std::visit(Overloaded{[](const KeyWriteOk& ok) {
                                     // The closing bracket is left off here because the fallback
                                     // reason, when there is one, goes inside the brackets.
                                     QString text = QStringLiteral("KeyWriteOk(%1, attempts: %2")
                                                        .arg(toWire(ok.protection))
                                                        .arg(ok.attempts);
                                     if (ok.fallbackReason)
                                         text += QStringLiteral(", fallbackReason: ") +
                                                 ok.fallbackReason->toString();
                                     return text + QLatin1Char(')');
                                 },
                                 [](const KeyWriteFailed& failed) {
                                     return QStringLiteral("KeyWriteFailed(%1, attempts: %2)")
                                         .arg(failed.error.toString())
                                         .arg(failed.attempts);
                                 }},
                      result);
}

QString toString(const KeyDeleteResult& result) {
    return std::visit(Overloaded{[](const KeyDeleted&) { return QStringLiteral("KeyDeleted()"); },
                                 [](const KeyDeleteFailed& failed) {
                                     return QStringLiteral("KeyDeleteFailed(") +
                                            failed.error.toString() + QLatin1Char(')');
                                 }},
                      result);
}

QString toString(const KeyListResult& result) {
    return std::visit(
        Overloaded{[](const KeyListOk& ok) {
                       // Only the number of kids is shown, not the kids themselves.
                       return QStringLiteral("KeyListOk(%1 kids)").arg(ok.kids.size());
                   },
                   [](const KeyListFailed& failed) {
                       return QStringLiteral("KeyListFailed(") + failed.error.toString() +
                              QLatin1Char(')');
                   }},
        result);
}

} // namespace kestro
