/*
 * Ties the "webdav" kind to its config codec, adapter factory and form, in the file-system group;
 * its adapter needs nothing from the context.
 */
#include "domain/sources/descriptors/webdav_descriptor.h"

#include "domain/sources/webdav/webdav_adapter.h"

namespace kestro {

std::shared_ptr<SourceAdapter> createWebdavSourceAdapter(const MediaSource& source,
                                                         const AdapterContext& context) {
    (void)context;
    return std::make_shared<WebDavAdapter>(source);
}

std::shared_ptr<const SourceDescriptor<WebdavConfig>> webdavDescriptor() {
    auto buildForm = [](const SourceFormRequest& request) {
        // Unlike the SMB form, this one keeps the prefilled HTTPS choice, along with host, port
        // and name.
        return sourceFormOf(
            QStringLiteral("WebDavSourceForm"), request,
            SourceFormPrefills{.host = true, .port = true, .isHttps = true, .name = true});
    };
    return std::make_shared<const SourceDescriptor<WebdavConfig>>(
        QStringLiteral("webdav"), std::make_shared<const WebdavConfigCodec>(),
        createWebdavSourceAdapter, buildForm, SourceGroup::fileSystem);
}

} // namespace kestro
