/*
 * Declares the asynchronous interface that returns a source's continue-watching items, with a
 * limit from the caller.
 */
#pragma once

#include <QCoroTask>
#include <vector>

#include "domain/media/media_item.h"

namespace kestro {

class ContinueWatchable {
public:
    virtual ~ContinueWatchable() = default;
    virtual QCoro::Task<std::vector<MediaItem>> getContinueWatching(int limit) = 0;
};

} // namespace kestro
