#include "domain/thumbnail/thumbnail_providers.h"

#include "data/database/database_providers.h"

namespace kestro {

const Provider<ThumbnailService> thumbnailServiceProvider{
    "thumbnailServiceProvider", [](ProviderContainer& c) {
        return std::make_shared<ThumbnailService>(c.read(databaseProvider));
    }};

const Provider<SmbThumbnailService> smbThumbnailServiceProvider{
    "smbThumbnailServiceProvider", "smbThumbnailServiceProvider is provided by the thumbnails "
                                   "subsystem"};

const ProviderFamily<ValueNotifier<bool>, QString> isThumbnailGeneratingProvider{
    "isThumbnailGeneratingProvider", [](ProviderContainer& c, const QString& mediaRefId) {
        // Until the thumbnails subsystem provides its queue, nothing is being generated.
        if (!c.exists(smbThumbnailServiceProvider))
            return std::make_shared<ValueNotifier<bool>>(false);
        SmbThumbnailService& service = c.read(smbThumbnailServiceProvider);
        auto generating = std::make_shared<ValueNotifier<bool>>(service.isGenerating(mediaRefId));
        QObject::connect(&service, &SmbThumbnailService::stateChanged, generating.get(),
                         [raw = generating.get(), &service, mediaRefId] {
                             raw->set(service.isGenerating(mediaRefId));
                         });
        return generating;
    }};

} // namespace kestro
