#pragma once

#include <QCoroTask>
#include <QString>

namespace kestro {

// A media server that keeps favourites of its own.
class FavoriteMarkable {
public:
    virtual ~FavoriteMarkable() = default;
    // True when the server accepted the change.
    virtual QCoro::Task<bool> setFavorite(QString itemId, bool favorite) = 0;
};

} // namespace kestro
