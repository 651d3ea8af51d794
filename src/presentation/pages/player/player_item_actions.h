#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "presentation/widgets/tv_menu/tv_menu.h"

namespace kestro {

class AppRouter;
class FileOperationNotifier;
class HistoryNotifier;
class PlayerPageController;
class PlaylistManager;
class ProviderContainer;

// The item id a media server knows the item by: the path's last segment, when not empty.
std::optional<QString> serverItemIdOf(const std::optional<QString>& sourceId,
                                      const std::optional<QString>& path);

// The More menu's rows, valued by the action's name ("tags", "download", "playlist",
// "watched", "delete").
QList<TVMenuEntry> moreMenuEntries(bool hasSourceId, bool hasPath,
                                   std::optional<bool> serverWatched);

// The actions the player page offers on the item that plays: the like button and the More
// menu with its tag selector, watched toggle, playlist picker and delete. The like and
// watched states are loaded for each item the page shows; late answers for an item the page
// left are dropped.
class PlayerItemActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player page's view")
    // The item has a source: the like button and the More menu show.
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool isLiked READ isLiked NOTIFY changed)
    // Known once a media server answered; the More menu has its watched row only then.
    Q_PROPERTY(bool serverWatchedKnown READ serverWatchedKnown NOTIFY changed)
    Q_PROPERTY(bool isServerWatched READ isServerWatched NOTIFY changed)

public:
    // What the actions work with; empty members are read from the app's registry.
    struct Services {
        std::function<AppRouter*()> router;
        // The registry of the page, for what the fields below leave to it.
        std::function<ProviderContainer&()> registry;
        PlaylistManager* playlists = nullptr;
        FileOperationNotifier* fileOperations = nullptr;
        HistoryNotifier* history = nullptr;
    };

    explicit PlayerItemActions(QObject* parent = nullptr);

    void setController(PlayerPageController* controller);
    void setServices(Services services);

    bool available() const;
    bool isLiked() const { return liked_; }
    bool serverWatchedKnown() const { return serverWatched_.has_value(); }
    bool isServerWatched() const { return serverWatched_.value_or(false); }
    std::optional<bool> serverWatched() const { return serverWatched_; }

    // The current item changed (or first came): reset the states and load them anew.
    void followItem();

    Q_INVOKABLE void toggleLike();
    Q_INVOKABLE void showMoreMenu();

    QCoro::Task<> loadStatus();
    QCoro::Task<> toggleLikeNow();
    QCoro::Task<> toggleServerWatched();
    QCoro::Task<> showTagSelector();
    QCoro::Task<> showAddToPlaylistDialog();
    QCoro::Task<> deleteCurrentVideo();
    // Runs the More menu row valued `action`.
    QCoro::Task<> runMenuAction(QString action);
    // A message of the page on the router's snack bar.
    void showSnackBar(const QString& text) { snackBar(text); }
    // One floating above the content for `durationMs`.
    void showFloatingSnackBar(const QString& text, int durationMs);
    void snackBar(const QString& text, bool error = false);

signals:
    void changed();
    // A dialog of the actions closed: the page takes its keys back.
    void focusRestoreRequested();

private:
    struct ItemKey {
        QString sourceId;
        QString path;
        bool operator==(const ItemKey&) const = default;
    };
    std::optional<ItemKey> currentKey() const;
    bool stillOn(const std::optional<ItemKey>& key) const;
    AppRouter* router() const;
    PlaylistManager* playlists() const;
    QCoro::Task<> loadServerUserData(ItemKey key);
    QCoro::Task<> loadLikeStatus(ItemKey key);

    QPointer<PlayerPageController> controller_;
    Services services_;
    std::optional<ItemKey> followed_;
    bool liked_ = false;
    std::optional<bool> serverWatched_;
};

} // namespace kestro
