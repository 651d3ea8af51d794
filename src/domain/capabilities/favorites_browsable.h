/*
 * Declares the asynchronous interface for listing favourites, sorted and paged by start index and
 * limit.
 */
#pragma once

#include <QCoroTask>

#include "domain/capabilities/library_browsable.h"

namespace kestro {

class FavoritesBrowsable {
public:
    virtual ~FavoritesBrowsable() = default;
    virtual QCoro::Task<LibraryPage> getFavorites(int limit, LibrarySort sort, int startIndex) = 0;
};

} // namespace kestro
