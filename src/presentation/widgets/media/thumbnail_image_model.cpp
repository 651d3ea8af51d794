/*
 * Turns an image reference, a box width and a pixel ratio into the source URL and decode width of
 * an image. Setting the path classifies it once and keeps the kind and local path, from which
 * source() builds the URL on demand. Local URLs carry two counters, so that a rise in either
 * changes the URL.
 */
#include "presentation/widgets/media/thumbnail_image_model.h"

#include <QFileInfo>

#include "core/image_cache/kestro_image_provider.h"
#include "presentation/providers/app_providers.h"

namespace kestro {

ThumbnailImageModel::ThumbnailImageModel(QObject* parent) : QObject(parent) {
    connect(&ThumbnailVersionSignal::instance(), &ThumbnailVersionSignal::raised, this, [this] {
        // Only local URLs contain the thumbnail version, so other kinds have nothing to renew.
        if (local())
            emit sourceChanged();
    });
}

void ThumbnailImageModel::setPath(const QString& path) {
    if (path == path_)
        return;
    path_ = path;
    kind_ = thumbnailReferenceKind(path_);
    localPath_ = kind_ == ThumbnailReferenceKind::local ? thumbnailLocalFilePath(path_) : QString();
    // Needs the kind and local path set above, and must precede the signals so that source() is
    // read with the raised version.
    checkFileModification();
    emit pathChanged();
    emit sourceChanged();
}

void ThumbnailImageModel::setBoxWidth(qreal width) {
    if (qFuzzyCompare(width, boxWidth_))
        return;
    const int before = sourceWidth();
    boxWidth_ = width;
    // Resizes that keep the decode width stay silent: at ratio 1, going from 1400 to 1600 stays at
    // the 1280 limit.
    if (sourceWidth() != before)
        emit sourceChanged();
}

void ThumbnailImageModel::setDevicePixelRatio(qreal ratio) {
    if (qFuzzyCompare(ratio, devicePixelRatio_))
        return;
    const int before = sourceWidth();
    devicePixelRatio_ = ratio;
    if (sourceWidth() != before)
        emit sourceChanged();
}

QUrl ThumbnailImageModel::source() const {
    switch (kind_) {
    case ThumbnailReferenceKind::network:
        return KestroImageProvider::sourceFor(QUrl(path_));
    case ThumbnailReferenceKind::local:
        return thumbnailLocalSource(localPath_, fileVersion_, thumbnailVersion());
    case ThumbnailReferenceKind::none:
        break;
    }
    return {};
}

void ThumbnailImageModel::checkFileModification() {
    if (kind_ != ThumbnailReferenceKind::local)
        return;
    const QFileInfo file(localPath_);
    // A missing file leaves the version and the remembered time as they were.
    if (!file.exists())
        return;
    const QDateTime modified = file.lastModified();
    // The first time seen is only recorded. The remembered time outlives a path change, so moving
    // to a file with a later time raises the version too.
    if (lastModified_ && modified > *lastModified_)
        ++fileVersion_;
    lastModified_ = modified;
}

} // namespace kestro
