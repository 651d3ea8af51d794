/*
 * Supplies the library page's loading hooks with a server's favourites and adds an action that
 * removes one. The removal shows at once and is undone if the server refuses. Because paging
 * starts from the number of items held, the list and the server must agree before another page is
 * requested.
 */
#include "presentation/pages/media_server/source_favorites_page_model.h"

#include <QPointer>
#include <algorithm>

#include "core/localization/texts.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "toolkit/async/spawn.h"

namespace kestro {

SourceFavoritesPageModel::SourceFavoritesPageModel(QObject* parent)
    : LibraryCategoryPageModel(parent) {}

// Favourites need nothing looked up ahead of the first page.
QCoro::Task<> SourceFavoritesPageModel::prepare(std::shared_ptr<MediaServerAdapterBase>) {
    co_return;
}

QCoro::Task<LibraryPage>
SourceFavoritesPageModel::fetchPage(std::shared_ptr<MediaServerAdapterBase> adapter, int serverStart) {
    QCoro::Task<LibraryPage> fetching =
        adapter->getFavorites(favoritesPageSize, LibrarySort::nameAsc, serverStart);
    LibraryPage page = co_await std::move(fetching);
    co_return page;
}

QVariantList SourceFavoritesPageModel::quickActions(int index) const {
    QVariantList rows = LibraryCategoryPageModel::quickActions(index);
    // An index for which the library page offers no actions gets none here either.
    if (!rows.isEmpty() && adapter_)
        rows << QVariantMap{{QStringLiteral("value"), QStringLiteral("removeFavorite")},
                            {QStringLiteral("label"), trId("mediaServer.removeFavorites")},
                            {QStringLiteral("icon"), QStringLiteral("favorite")}};
    return rows;
}

void SourceFavoritesPageModel::runQuickAction(int index, const QString& action) {
    if (action != u"removeFavorite") {
        LibraryCategoryPageModel::runQuickAction(index, action);
        return;
    }
    if (index >= 0 && index < int(items_.size()))
        spawn(removeFavorite(items_[std::size_t(index)]),
              QStringLiteral("[SourceFavoritesPage] remove"));
}

// The item is taken by value: runQuickAction passes an element of items_, which the erase below
// destroys.
QCoro::Task<> SourceFavoritesPageModel::removeFavorite(MediaItem item) {
    const std::shared_ptr<MediaServerAdapterBase> adapter = adapter_;
    const auto found = std::find(items_.begin(), items_.end(), item);
    // An item already taken off, as by a second tap, ends here without a request.
    if (!adapter || found == items_.end())
        co_return;
    const std::size_t position = std::size_t(found - items_.begin());
    items_.erase(found);
    emit changed();
    const QPointer<SourceFavoritesPageModel> self(this);
    QCoro::Task<bool> marking = adapter->setFavorite(item.id, false);
    const bool accepted = co_await std::move(marking);
    if (!self)
        co_return;
    if (!accepted) {
        // The list may have shrunk during the request, so the old position is capped: 5 in a list
        // of 3 inserts at the end.
        items_.insert(items_.begin() + std::ptrdiff_t(std::min(position, items_.size())), item);
        emit changed();
        showNotice(trId("mediaServer.favoriteFailed"));
        co_return;
    }
    // Waits for the server's consent, because its list shifts only then. After one removal from
    // 60, the next page starts at 59, where the former item 60 now stands.
    if (hasMore_ && int(items_.size()) < favoritesPageSize)
        loadMore();
    showNotice(trId("mediaServer.removedFavorites"));
}

} // namespace kestro
