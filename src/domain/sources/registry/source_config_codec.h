#pragma once

#include <QSet>
#include <QString>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "domain/security/secret_class.h"

namespace kestro {

// Secret configuration fields and the class of data key that seals each, in the order the
// source store writes them.
using SecretFieldMap = std::vector<std::pair<QString, SecretClass>>;

// Decoding and secret fields of one source kind's configuration. Codecs hold no state.
template <typename C> class SourceConfigCodec {
public:
    virtual ~SourceConfigCodec() = default;

    // The kind's strict reader of a configuration map.
    virtual C fromJson(const nlohmann::ordered_json& map) const = 0;

    virtual const SecretFieldMap& secretFields() const {
        static const SecretFieldMap none;
        return none;
    }

    // The secret fields that this configuration actually uses.
    virtual QSet<QString> applicableSecrets(const C& config) const {
        (void)config;
        return allSecretFields();
    }

    // The same question of an undecoded map. A map that does not decode keeps every secret
    // field in play, so that nothing sealed is dropped because of a damaged configuration.
    QSet<QString> applicableSecretsOf(const nlohmann::ordered_json& map) const {
        if (secretFields().empty())
            return {};
        try {
            return applicableSecrets(fromJson(map));
        } catch (...) {
            return allSecretFields();
        }
    }

protected:
    QSet<QString> allSecretFields() const {
        QSet<QString> fields;
        for (const auto& entry : secretFields())
            fields.insert(entry.first);
        return fields;
    }
};

} // namespace kestro
