#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "domain/sources/source_item.h"

namespace kestro {

// The background thumbnail generator of file-share media, as the registry sees it.
class SmbThumbnailService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True while a thumbnail task for the media reference is queued or running.
    virtual bool isGenerating(const QString& mediaRefId) const = 0;
    // Queues a thumbnail for each video of one listed folder that has none yet, ahead of the
    // folder promoted before; other items are passed over.
    virtual void enqueueDirectoryItems(const std::vector<SourceItem>& items,
                                       const QString& sourceId) = 0;
    // Queues a thumbnail for each listed media reference of a file-share source that has none
    // yet; references of other sources are passed over.
    virtual void enqueueMediaRefItems(const QStringList& mediaRefIds) = 0;

signals:
    // A thumbnail has been written for the media reference.
    void thumbnailCompleted(const QString& mediaRefId);
    // The set of queued and running tasks changed.
    void stateChanged();
};

} // namespace kestro
