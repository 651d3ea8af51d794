/*
 * Exposes the tags of one media item to QML as a short list of maps. Setting the id swaps the
 * watched provider, and tags() reads that provider's current state on each call.
 */
#include "presentation/widgets/media/media_tags_model.h"

#include "domain/tag/tag_providers.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

MediaTagsModel::MediaTagsModel(QObject* parent) : QObject(parent) {}

void MediaTagsModel::setMediaRefId(const QString& id) {
    if (id == mediaRefId_)
        return;
    mediaRefId_ = id;
    // The old item's provider must be let go first, or its updates would keep signalling changes
    // for the new one.
    disconnect(connection_);
    stream_ = nullptr;
    if (!id.isEmpty()) {
        stream_ = &registryOf(this).read(watchMediaTagsProvider, id);
        connection_ = connect(stream_, &NotifierBase::changed, this, &MediaTagsModel::changed);
    }
    // Emitted for an empty id too, so that bindings drop the previous item's tags.
    emit changed();
}

QVariantList MediaTagsModel::tags() const {
    QVariantList shown;
    // While no value is present, the list is simply empty.
    if (!stream_ || !stream_->state().hasValue())
        return shown;
    for (const TagModel& tag : *stream_->state().valueOrNull()) {
        if (shown.size() == kShownTags)
            break;
        shown << QVariantMap{{QStringLiteral("name"), tag.name},
                             {QStringLiteral("colorHex"), tag.color}};
    }
    return shown;
}

} // namespace kestro
