#include "domain/sources/descriptors/jellyfin_descriptor.h"

#include "toolkit/kestro_error.h"

namespace kestro {

std::shared_ptr<SourceAdapter> createJellyfinSourceAdapter(const MediaSource& source,
                                                           const AdapterContext& context) {
    (void)source;
    (void)context;
    throw KestroError(QStringLiteral(
        "Jellyfin sources need the media-server client, which this build does not have yet"));
}

std::shared_ptr<const SourceDescriptor<JellyfinConfig>> jellyfinDescriptor() {
    auto buildForm = [](const SourceFormRequest& request) {
        return sourceFormOf(
            QStringLiteral("JellyfinSourceForm"), request,
            SourceFormPrefills{.host = true, .port = true, .isHttps = true, .name = true});
    };
    return std::make_shared<const SourceDescriptor<JellyfinConfig>>(
        QStringLiteral("jellyfin"), std::make_shared<const JellyfinConfigCodec>(),
        createJellyfinSourceAdapter, buildForm, SourceGroup::mediaServer);
}

} // namespace kestro
