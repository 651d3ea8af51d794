#pragma once

#include <QCoroTask>
#include <qqmlintegration.h>

#include "presentation/pages/media_server/library_category_page_model.h"

namespace kestro {

// The signed-in user's favourites on one media server, 60 at a time by name, with the library
// page's taps, quick actions and states; a quick action takes an item off the favourites.
class SourceFavoritesPageModel : public LibraryCategoryPageModel {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr int favoritesPageSize = 60;

    explicit SourceFavoritesPageModel(QObject* parent = nullptr);

    QVariantList quickActions(int index) const override;
    // Beside the library page's rows, "removeFavorite".
    void runQuickAction(int index, const QString& action) override;

    // Off the grid at once; back at its place when the server refuses.
    QCoro::Task<> removeFavorite(MediaItem item);

protected:
    QCoro::Task<> prepare(std::shared_ptr<MediaServerAdapterBase> adapter) override;
    QCoro::Task<LibraryPage> fetchPage(std::shared_ptr<MediaServerAdapterBase> adapter,
                                       int serverStart) override;
    std::vector<MediaItem> keptOf(std::vector<MediaItem> items) const override { return items; }
    // A removal shifts the server's list too, so the next page starts at the count held.
    int nextStart() const override { return int(items_.size()); }
};

} // namespace kestro
