/*
 * Ties the "jellyfin" kind to its config codec, adapter factory and form, grouped with the media
 * servers. The factory passes on only the login observer from the context.
 */
#include "domain/sources/descriptors/jellyfin_descriptor.h"

#include "domain/sources/jellyfin/jellyfin_adapter.h"

namespace kestro {

std::shared_ptr<SourceAdapter> createJellyfinSourceAdapter(const MediaSource& source,
                                                           const AdapterContext& context) {
    return std::make_shared<JellyfinAdapter>(source, context.loginObserver);
}

std::shared_ptr<const SourceDescriptor<JellyfinConfig>> jellyfinDescriptor() {
    auto buildForm = [](const SourceFormRequest& request) {
        // The form accepts all four prefilled values: host, port, HTTPS choice and name.
        return sourceFormOf(
            QStringLiteral("JellyfinSourceForm"), request,
            SourceFormPrefills{.host = true, .port = true, .isHttps = true, .name = true});
    };
    return std::make_shared<const SourceDescriptor<JellyfinConfig>>(
        QStringLiteral("jellyfin"), std::make_shared<const JellyfinConfigCodec>(),
        createJellyfinSourceAdapter, buildForm, SourceGroup::mediaServer);
}

} // namespace kestro
