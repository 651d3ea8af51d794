#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/secret_class.h"
#include "domain/security/secret_envelope.h"

namespace kestro {

// A raw configuration value in the form the vault seals: absent for an empty value, one text,
// or named texts in their order. A number becomes its decimal text.
std::optional<SecretValue> normalizeSecretValue(const nlohmann::ordered_json& raw);

// Named texts are equal with the same names and values in any order; otherwise plain equality.
bool secretValuesEqual(const SecretValue& a, const SecretValue& b);

// One secret field of one owner row, as the owner hands it to the field writer.
struct SecretFieldIntent {
    // The key of the field in the owner's configuration.
    QString field;
    // The class whose data key seals the field.
    SecretClass secretClass = SecretClass::portable;
    // Whether the row's current settings use the field.
    bool applicable = false;
    // The normalised value; absent when the field is empty.
    std::optional<SecretValue> value;

    // Stores the raw value normalised.
    static SecretFieldIntent fromRaw(QString field, SecretClass secretClass, bool applicable,
                                     const nlohmann::ordered_json& raw);

    bool operator==(const SecretFieldIntent&) const = default;
    // "SecretFieldIntent(password, portable, applicable: true, <value>)": never the value.
    QString toString() const;
};

// Why secret rows are written: the user saved the owner row, or the program seals the
// plaintext secrets of a row written by an older version (which never deletes a stored secret).
enum class SecretWriteMode { save, migrate };

// "SecretWriteMode.save"
QString toString(SecretWriteMode mode);

struct SecretWriteOutcome {
    // Secret rows written.
    qint64 sealed = 0;

    bool operator==(const SecretWriteOutcome&) const = default;
};

} // namespace kestro
