#include "domain/sources/descriptors/m3u8_descriptor.h"

#include "domain/sources/m3u8/caching_m3u8_adapter.h"

namespace kestro {

std::shared_ptr<SourceAdapter> createM3u8SourceAdapter(const MediaSource& source,
                                                       const AdapterContext& /*context*/) {
    return std::make_shared<CachingM3u8Adapter>(source);
}

std::shared_ptr<const SourceDescriptor<M3u8Config>> m3u8Descriptor() {
    // Nothing found on the network applies to this kind: the prefilled values are dropped.
    auto buildForm = [](const SourceFormRequest& request) {
        return sourceFormOf(QStringLiteral("M3u8SourceForm"), request, SourceFormPrefills{});
    };
    return std::make_shared<const SourceDescriptor<M3u8Config>>(
        QStringLiteral("m3u8"), std::make_shared<const M3u8ConfigCodec>(), createM3u8SourceAdapter,
        buildForm, SourceGroup::liveStream);
}

} // namespace kestro
