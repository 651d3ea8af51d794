#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "data/models/media_source.h"
#include "domain/playlist/playlist_manager.h"
#include "presentation/providers/library_providers.h"

namespace kestro {

class AppRouter;
class ProviderContainer;

// The freshness lines of an IPTV playlist's menu ("Updated 5m ago · 3 channels" and, when the
// content changed earlier, "Content changed 2h ago"), kept up to date while the menu is open.
class PlaylistFreshnessLines : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home grid's source menu")
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)
public:
    PlaylistFreshnessLines(ProviderContainer& container, const MediaSource& source);
    QStringList lines() const { return lines_; }

signals:
    void linesChanged();

private:
    void update();
    std::shared_ptr<PlaylistStatusStream> status_;
    QStringList lines_;
};

// The menus a long press on a home card opens, each a sheet of rows whose choice closes it
// before the action runs: a source's Edit, Refresh and Delete (with everything the app keeps
// for it), a playlist's rename and delete. Messages go to the router's snack bars.
namespace home_menus {

QCoro::Task<> showSourceMenu(ProviderContainer& container, MediaSource source);
QCoro::Task<> showPlaylistMenu(ProviderContainer& container, PlaylistModel playlist);

// Refreshes the source's cached content and says what came of it.
QCoro::Task<> refreshSource(ProviderContainer& container, MediaSource source);
// Deletes the source's hero screenshots, then the source with its history and caches, then
// has the sources read again; the first failing step ends it, and what was done stays done.
QCoro::Task<> deleteSourceWithCleanup(ProviderContainer& container, MediaSource source);

} // namespace home_menus

} // namespace kestro
