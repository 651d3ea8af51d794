#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

#include "domain/sources/source_item.h"

namespace kestro {

// The background thumbnail generator of browsed folders and file-share media, and the
// headless exit still, as the registry sees it.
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
    // Queues a background thumbnail for each of the media references that belongs to a file
    // share and has none yet; the others are passed over.
    virtual void enqueueMediaRefItems(const QStringList& mediaRefIds) = 0;
    // A headless still of the item at the playhead, as JPEG bytes: of `url` when the player
    // opened a local file, else of the item's stream in its file-share or local source. None
    // when there is no still to take; never fails.
    virtual QCoro::Task<std::optional<QByteArray>>
    grabPlayheadStill(std::optional<QString> url, QString path, std::chrono::milliseconds position,
                      QString sourceId) = 0;
    // Forgets the completed and failed items, so that they can be queued again; no file or row
    // is touched.
    virtual void clearCache() = 0;

signals:
    // A thumbnail has been written for the media reference.
    void thumbnailCompleted(const QString& mediaRefId);
    // The set of queued and running tasks changed.
    void stateChanged();
};

} // namespace kestro
