/*
 * Turns raw JSON configuration values into the optional value the vault seals, compares two such
 * values, and renders intents and write modes as text. fromRaw passes its input through
 * normalizeSecretValue, so an intent built that way has no value when the raw field was empty.
 */
#include "domain/security/secret_field_intent.h"

#include <algorithm>

namespace kestro {

namespace {

// Strings are taken as they are, since dump() would wrap them in quotes. Other values use their
// JSON text: 8080 gives "8080" and true gives "true".
QString textForm(const nlohmann::ordered_json& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

} // namespace

std::optional<SecretValue> normalizeSecretValue(const nlohmann::ordered_json& raw) {
    if (raw.is_null())
        return std::nullopt;
    if (raw.is_string()) {
        QString text = textForm(raw);
        if (text.isEmpty())
            return std::nullopt;
        return SecretValue(std::move(text));
    }
    if (raw.is_object()) {
        if (raw.empty())
            return std::nullopt;
        SecretFields fields;
        fields.reserve(raw.size());
        // An entry with a null or empty text keeps its name here: {"a": null} yields one field "a"
        // with empty text, not an absent value.
        for (const auto& [name, value] : raw.items())
            fields.emplace_back(QString::fromStdString(name), textForm(value));
        return SecretValue(std::move(fields));
    }
    return SecretValue(textForm(raw));
}

bool secretValuesEqual(const SecretValue& a, const SecretValue& b) {
    const auto* left = std::get_if<SecretFields>(&a);
    const auto* right = std::get_if<SecretFields>(&b);
    // With at most one side holding named texts, the variant's own equality is enough: different
    // kinds compare unequal.
    if (!left || !right)
        return a == b;
    if (left->size() != right->size())
        return false;
    // Looking in one direction is enough because the sizes match and names are unique.
    return std::all_of(left->begin(), left->end(), [right](const auto& entry) {
        return std::any_of(right->begin(), right->end(), [&entry](const auto& other) {
            return other.first == entry.first && other.second == entry.second;
        });
    });
}

SecretFieldIntent SecretFieldIntent::fromRaw(QString field, SecretClass secretClass,
                                             bool applicable, const nlohmann::ordered_json& raw) {
    return SecretFieldIntent{std::move(field), secretClass, applicable, normalizeSecretValue(raw)};
}

QString SecretFieldIntent::toString() const {
    return QStringLiteral("SecretFieldIntent(%1, %2, applicable: %3, %4)")
        .arg(field, toWire(secretClass),
             applicable ? QStringLiteral("true") : QStringLiteral("false"),
             value ? QStringLiteral("<value>") : QStringLiteral("empty"));
}

QString toString(SecretWriteMode mode) {
    switch (mode) {
    case SecretWriteMode::save:
        return QStringLiteral("SecretWriteMode.save");
    case SecretWriteMode::migrate:
        return QStringLiteral("SecretWriteMode.migrate");
    }
    return {};
}

} // namespace kestro
