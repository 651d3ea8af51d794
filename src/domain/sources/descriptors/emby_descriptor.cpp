/*
 * Ties the "emby" kind to its config codec, adapter factory and form. The factory hands the
 * context's login observer to each adapter it makes.
 */
#include "domain/sources/descriptors/emby_descriptor.h"

#include "domain/sources/emby/emby_adapter.h"

namespace kestro {

std::shared_ptr<SourceAdapter> createEmbySourceAdapter(const MediaSource& source,
                                                       const AdapterContext& context) {
    return std::make_shared<EmbyAdapter>(source, context.loginObserver);
}

std::shared_ptr<const SourceDescriptor<EmbyConfig>> embyDescriptor() {
    auto buildForm = [](const SourceFormRequest& request) {
        // Host, port, HTTPS choice and name are all let through from the request's prefilled
        // values to the form.
        return sourceFormOf(
            QStringLiteral("EmbySourceForm"), request,
            SourceFormPrefills{.host = true, .port = true, .isHttps = true, .name = true});
    };
    return std::make_shared<const SourceDescriptor<EmbyConfig>>(
        QStringLiteral("emby"), std::make_shared<const EmbyConfigCodec>(), createEmbySourceAdapter,
        buildForm, SourceGroup::mediaServer);
}

} // namespace kestro
