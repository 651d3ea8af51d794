#include "router/route_pages.h"

#include <QString>
#include <utility>
#include <vector>

#include "presentation/pages/download/download_folder_args.h"
#include "presentation/pages/viewer/viewer_args.h"
#include "router/app_router.h"

namespace kestro {

void attachBuiltPages(AppRouter& router) {
    // Route name and page type (a QML file of the module "Kestro"), one line per screen, such
    // as {"settings", "SettingsPage"}. A page whose extra object has a C++ type attaches with
    // router.attachPage(name, type, QMetaType::fromType<T>()) below instead.
    static const std::vector<std::pair<QString, QString>> pages = {
        {QStringLiteral("add-source"), QStringLiteral("AddSourcePage")},
        {QStringLiteral("browser"), QStringLiteral("BrowserPage")},
        {QStringLiteral("downloads"), QStringLiteral("DownloadPage")},
        {QStringLiteral("edit-source"), QStringLiteral("EditSourcePage")},
        {QStringLiteral("favorites"), QStringLiteral("FavoritesPage")},
        {QStringLiteral("history"), QStringLiteral("HistoryPage")},
        {QStringLiteral("home"), QStringLiteral("HomePage")},
        {QStringLiteral("licenses"), QStringLiteral("LicensesPage")},
        // Its groups come as the typed shared list from the home page, or as a list of maps.
        {QStringLiteral("live-player"), QStringLiteral("LivePlayerPage")},
        {QStringLiteral("playlist-detail"), QStringLiteral("PlaylistDetailPage")},
        {QStringLiteral("playlists"), QStringLiteral("PlaylistPage")},
        {QStringLiteral("settings"), QStringLiteral("SettingsPage")},
        {QStringLiteral("source-browser"), QStringLiteral("SourceBrowserPage")},
        {QStringLiteral("source-collection"), QStringLiteral("SourceCollectionPage")},
        {QStringLiteral("source-detail"), QStringLiteral("SourceDetailPage")},
        {QStringLiteral("source-favorites"), QStringLiteral("SourceFavoritesPage")},
        {QStringLiteral("source-library"), QStringLiteral("LibraryCategoryPage")},
        {QStringLiteral("source-search"), QStringLiteral("SourceSearchPage")},
        {QStringLiteral("tag-management"), QStringLiteral("TagManagementPage")},
        {QStringLiteral("tags"), QStringLiteral("TaggedVideosPage")},
        // The player's extra is a PlayerMediaItem; its page ignores any other value, since
        // callers that only route (and the router's own tests) hand it plain values.
        {QStringLiteral("player"), QStringLiteral("PlayerPage")},
    };
    for (const auto& [route, type] : pages)
        router.attachPage(route, type);
    router.attachPage(QStringLiteral("image-viewer"), QStringLiteral("ImageGalleryPage"),
                      QMetaType::fromType<ImageViewerArgs>());
    router.attachPage(QStringLiteral("download-folder"), QStringLiteral("DownloadFolderPage"),
                      QMetaType::fromType<DownloadFolderArgs>());
    router.attachPage(QStringLiteral("pdf-viewer"), QStringLiteral("PdfViewerPage"),
                      QMetaType::fromType<PdfViewerArgs>());
}

} // namespace kestro
