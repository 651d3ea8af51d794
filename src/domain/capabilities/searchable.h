/*
 * Declares the asynchronous interface for searching a source by text, with a limit from the
 * caller.
 */
#pragma once

#include <QCoroTask>
#include <QString>
#include <vector>

#include "domain/media/media_item.h"

namespace kestro {

class Searchable {
public:
    virtual ~Searchable() = default;
    virtual QCoro::Task<std::vector<MediaItem>> search(QString query, int limit) = 0;
};

} // namespace kestro
