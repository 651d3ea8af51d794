#pragma once

#include <QString>
#include <any>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "data/models/source_config_error.h"
#include "data/models/source_type.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// The registry was asked for a kind that has no descriptor.
class SourceRegistryStateError : public KestroError {
public:
    using KestroError::KestroError;
};

// What the registry needs of a kind's descriptor to decode its configurations: the type id
// and the codec's reader, its result type-erased. Full descriptors extend it.
class SourceDescriptorBase {
public:
    virtual ~SourceDescriptorBase() = default;
    virtual QString typeId() const = 0;
    virtual std::any decodeConfig(const nlohmann::ordered_json& map) const = 0;
};

// The one place that knows the source kinds: a process-wide instance, filled at start-up
// before anything touches sources, and used from the UI thread only.
class SourceRegistry {
public:
    static SourceRegistry& I();

    SourceRegistry(const SourceRegistry&) = delete;
    SourceRegistry& operator=(const SourceRegistry&) = delete;

    // The descriptor registered under `typeId`, or nullptr.
    const SourceDescriptorBase* lookup(const QString& typeId) const;
    // The same; a kind without a descriptor throws SourceRegistryStateError.
    const SourceDescriptorBase& require(const QString& typeId) const;

    // Decodes `map` with the codec registered for the kind. Throws SourceRegistryStateError
    // for an unknown kind, the codec's error for a bad map, and ConfigTypeError when the
    // codec's record is not a C.
    template <typename C> C decodeConfig(SourceType type, const nlohmann::ordered_json& map) const {
        const QString typeId = toWire(type);
        std::any decoded = require(typeId).decodeConfig(map);
        if (C* config = std::any_cast<C>(&decoded))
            return std::move(*config);
        throw ConfigTypeError(QStringLiteral("The codec of ") + typeId +
                              QStringLiteral(" does not decode to the requested configuration"));
    }

private:
    SourceRegistry() = default;

    // In registration order.
    std::vector<std::unique_ptr<const SourceDescriptorBase>> descriptors_;
};

} // namespace kestro
