/*
 * Resolves a thumbnail's picture and its busy flag from two registry entries keyed by the media
 * reference id. Setting the id makes watch() swap both entries and forward their change signals to
 * changed(). The getters keep no copy of their own and read the entries' current state at each
 * call.
 */
#include "presentation/widgets/media/media_thumbnail_model.h"

#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

MediaThumbnailModel::MediaThumbnailModel(QObject* parent) : QObject(parent) {}

void MediaThumbnailModel::setMediaRefId(const QString& id) {
    if (id == mediaRefId_)
        return;
    mediaRefId_ = id;
    // The entries are swapped before the signals go out, so that bindings woken by them already
    // read the new reference.
    watch();
    emit mediaRefIdChanged();
    emit changed();
}

void MediaThumbnailModel::setThumbnailUrl(const QString& url) {
    if (url == thumbnailUrl_)
        return;
    thumbnailUrl_ = url;
    emit changed();
}

QString MediaThumbnailModel::reference() const {
    if (stored_ && !stored_->state().hasError()) {
        // A reload keeps the path it had, so an invalidation does not flash the fallback.
        const auto* value = stored_->state().valueOrNull();
        // The value may be absent, hold no path, or hold an empty path; in each case the caller's
        // URL is used.
        if (value && *value && !(*value)->isEmpty())
            return **value;
    }
    return thumbnailUrl_;
}

bool MediaThumbnailModel::generating() const {
    return generating_ && generating_->state();
}

void MediaThumbnailModel::watch() {
    // Without this, the former reference's entries would go on emitting changed() through this
    // object.
    disconnect(storedConnection_);
    disconnect(generatingConnection_);
    stored_ = nullptr;
    generating_ = nullptr;
    if (mediaRefId_.isEmpty())
        return;
    ProviderContainer* container = &registryOf(this);
    stored_ = &container->read(thumbnailUrlProvider, mediaRefId_);
    storedConnection_ = connect(stored_, &NotifierBase::changed, this, &MediaThumbnailModel::changed);
    generating_ = &container->read(isThumbnailGeneratingProvider, mediaRefId_);
    generatingConnection_ =
        connect(generating_, &NotifierBase::changed, this, &MediaThumbnailModel::changed);
}

} // namespace kestro
