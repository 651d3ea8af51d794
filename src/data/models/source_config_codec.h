#pragma once

#include <QSet>
#include <QString>
#include <any>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "data/models/secret_class.h"

namespace kestro {

// Secret configuration fields and the class of data key that seals each, in the order the
// source store writes them.
using SecretFieldMap = std::vector<std::pair<QString, SecretClass>>;

// What the source store needs of a kind's codec without knowing its configuration record.
class SourceConfigCodecBase {
public:
    virtual ~SourceConfigCodecBase() = default;

    virtual const SecretFieldMap& secretFields() const {
        static const SecretFieldMap none;
        return none;
    }

    // Which secret fields an undecoded configuration map uses.
    virtual QSet<QString> applicableSecretsOf(const nlohmann::ordered_json& map) const = 0;

    // The kind's record decoded from `map`, type-erased; throws the reader's error.
    virtual std::any decode(const nlohmann::ordered_json& map) const = 0;

    QSet<QString> allSecretFields() const {
        QSet<QString> fields;
        for (const auto& entry : secretFields())
            fields.insert(entry.first);
        return fields;
    }
};

// Decoding and secret fields of one source kind's configuration. Codecs hold no state.
template <typename C> class SourceConfigCodec : public SourceConfigCodecBase {
public:
    // The kind's strict reader of a configuration map.
    virtual C fromJson(const nlohmann::ordered_json& map) const = 0;

    // The secret fields that this configuration actually uses.
    virtual QSet<QString> applicableSecrets(const C& config) const {
        (void)config;
        return allSecretFields();
    }

    // A map that does not decode keeps every secret field in play, so that nothing sealed is
    // dropped because of a damaged configuration.
    QSet<QString> applicableSecretsOf(const nlohmann::ordered_json& map) const final {
        if (secretFields().empty())
            return {};
        try {
            return applicableSecrets(fromJson(map));
        } catch (...) {
            return allSecretFields();
        }
    }

    std::any decode(const nlohmann::ordered_json& map) const final { return fromJson(map); }
};

} // namespace kestro
