#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/source_config_codec.h"

namespace kestro {

// The configuration of a local folder.
struct LocalConfig {
    QString rootPath;
    // The folder's bookmark, as the bookmark channel returns it.
    std::optional<QString> bookmarkData;

    static LocalConfig fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const LocalConfig&) const = default;
};
size_t qHash(const LocalConfig& config, size_t seed = 0);

class LocalConfigCodec final : public SourceConfigCodec<LocalConfig> {
public:
    LocalConfig fromJson(const nlohmann::ordered_json& map) const override {
        return LocalConfig::fromJson(map);
    }
};

} // namespace kestro
