#pragma once

#include <QString>
#include <QVariantMap>
#include <any>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "data/models/media_source.h"
#include "data/models/source_config_codec.h"
#include "data/models/source_config_error.h"
#include "data/models/source_type.h"
#include "domain/sources/registry/adapter_context.h"
#include "domain/sources/source_adapter.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// The registry was asked for a kind that has no descriptor, or to register one twice.
class SourceRegistryStateError : public KestroError {
public:
    using KestroError::KestroError;
};

// The family a source kind belongs to.
enum class SourceGroup { mediaServer, fileSystem, liveStream, local };

// "SourceGroup.liveStream"
QString toString(SourceGroup group);

// What the add-source and edit-source pages hand a kind's form builder. The prefilled values
// come from a server found on the network.
struct SourceFormRequest {
    // Absent when a source is being added.
    std::optional<MediaSource> existingSource;
    std::optional<QString> prefilledHost;
    std::optional<qint64> prefilledPort;
    std::optional<bool> prefilledIsHttps;
    std::optional<QString> prefilledName;
};

// A kind's setup form: the QML component of the module and the initial properties it is
// created with (only the arguments the kind takes, and only those given). The form reports
// cancel and save through its own signals.
struct SourceForm {
    QString component;
    QVariantMap initialProperties;

    bool operator==(const SourceForm&) const = default;
};

// The prefilled values a kind's form takes; the others are accepted and dropped.
struct SourceFormPrefills {
    bool host = false;
    bool port = false;
    bool isHttps = false;
    bool name = false;
};

// The form `component` with the request's existing source and the prefilled values the form
// takes.
SourceForm sourceFormOf(QString component, const SourceFormRequest& request,
                        SourceFormPrefills takes);

// One kind as the registry holds it, its configuration record type-erased.
class SourceDescriptorBase {
public:
    virtual ~SourceDescriptorBase() = default;

    // The name of the kind's SourceType.
    virtual QString typeId() const = 0;
    virtual const SourceConfigCodecBase& codecBase() const = 0;
    // Makes an adapter for one source; whatever the factory throws reaches the caller.
    virtual std::shared_ptr<SourceAdapter> createAdapter(const MediaSource& source,
                                                         const AdapterContext& context) const = 0;
    virtual SourceForm buildForm(const SourceFormRequest& request) const = 0;
    virtual SourceGroup group() const = 0;

    std::any decodeConfig(const nlohmann::ordered_json& map) const {
        return codecBase().decode(map);
    }
};

// The descriptor of a kind whose configuration record is C.
template <typename C> class SourceDescriptor final : public SourceDescriptorBase {
public:
    using AdapterFactory =
        std::function<std::shared_ptr<SourceAdapter>(const MediaSource&, const AdapterContext&)>;
    using FormBuilder = std::function<SourceForm(const SourceFormRequest&)>;

    SourceDescriptor(QString typeId, std::shared_ptr<const SourceConfigCodec<C>> codec,
                     AdapterFactory createAdapter, FormBuilder buildForm, SourceGroup group)
        : typeId_(std::move(typeId)), codec_(std::move(codec)),
          createAdapter_(std::move(createAdapter)), buildForm_(std::move(buildForm)),
          group_(group) {}

    QString typeId() const override { return typeId_; }
    const SourceConfigCodec<C>& codec() const { return *codec_; }
    const SourceConfigCodecBase& codecBase() const override { return *codec_; }
    std::shared_ptr<SourceAdapter> createAdapter(const MediaSource& source,
                                                 const AdapterContext& context) const override {
        return createAdapter_(source, context);
    }
    SourceForm buildForm(const SourceFormRequest& request) const override {
        return buildForm_(request);
    }
    SourceGroup group() const override { return group_; }

private:
    QString typeId_;
    std::shared_ptr<const SourceConfigCodec<C>> codec_;
    AdapterFactory createAdapter_;
    FormBuilder buildForm_;
    SourceGroup group_;
};

// The one place that knows the source kinds: a process-wide instance, filled at start-up
// before anything touches sources, and used from the UI thread only. A test starts from an empty
// one with ScopedInstance<SourceRegistry>.
class SourceRegistry {
public:
    static SourceRegistry& instance();

    SourceRegistry() = default;
    SourceRegistry(const SourceRegistry&) = delete;
    SourceRegistry& operator=(const SourceRegistry&) = delete;
    SourceRegistry(SourceRegistry&&) = default;
    SourceRegistry& operator=(SourceRegistry&&) = default;

    // The first call registers the six built-in kinds in their fixed order; later calls do
    // nothing.
    void bootstrap();
    bool bootstrapped() const { return bootstrapped_; }

    // Adds a kind under its type id; a type id already registered throws
    // SourceRegistryStateError and leaves the registry unchanged.
    void registerDescriptor(std::shared_ptr<const SourceDescriptorBase> descriptor);

    // The descriptor registered under `typeId`, or nullptr.
    const SourceDescriptorBase* lookup(const QString& typeId) const;
    // The same; a kind without a descriptor throws SourceRegistryStateError.
    const SourceDescriptorBase& require(const QString& typeId) const;

    // The adapter of the source's kind. Throws SourceRegistryStateError for an unknown kind
    // and whatever the kind's factory throws.
    std::shared_ptr<SourceAdapter> createAdapter(const MediaSource& source,
                                                 const AdapterContext& context) const;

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

    // In registration order; the add-source page builds its grid of kinds from it.
    std::vector<const SourceDescriptorBase*> listDescriptors() const;

private:
    // In registration order.
    std::vector<std::shared_ptr<const SourceDescriptorBase>> descriptors_;
    bool bootstrapped_ = false;
};

} // namespace kestro
