/*
 * Declares the asynchronous interface through which a source returns the items of a collection,
 * given its id.
 */
#pragma once

#include <QCoroTask>
#include <QString>
#include <vector>

#include "domain/media/media_item.h"

namespace kestro {

class CollectionBrowsable {
public:
    virtual ~CollectionBrowsable() = default;
    virtual QCoro::Task<std::vector<MediaItem>> getCollectionItems(QString collectionId) = 0;
};

} // namespace kestro
