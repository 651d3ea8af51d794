/*
 * Ties the "smb" kind to its config codec, adapter factory and form, grouped with the file
 * systems.
 */
#include "domain/sources/descriptors/smb_descriptor.h"

#include "domain/sources/smb/smb_adapter.h"

namespace kestro {

std::shared_ptr<SourceAdapter> createSmbSourceAdapter(const MediaSource& source,
                                                      const AdapterContext& context) {
    (void)context;
    // The adapter is built from the source alone; the context parameter stays because the
    // descriptor takes factories of this shape, shared with kinds that do use it.
    return std::make_shared<SmbAdapter>(source);
}

std::shared_ptr<const SourceDescriptor<SmbConfig>> smbDescriptor() {
    // An SMB share has no HTTPS choice: a prefilled one is dropped.
    auto buildForm = [](const SourceFormRequest& request) {
        return sourceFormOf(
            QStringLiteral("SmbSourceForm"), request,
            SourceFormPrefills{.host = true, .port = true, .isHttps = false, .name = true});
    };
    return std::make_shared<const SourceDescriptor<SmbConfig>>(
        QStringLiteral("smb"), std::make_shared<const SmbConfigCodec>(), createSmbSourceAdapter,
        buildForm, SourceGroup::fileSystem);
}

} // namespace kestro
