/*
 * Runs one add-to-playlist action as a coroutine: reload the playlists if needed, let the user
 * pick one, add the item, and report the result. The manager's state is read again after the
 * reload, and the menu works on a copy of it. A failed reload or addition goes through one helper
 * that logs the path and error and shows a generic text. The second entry point only turns a
 * playlist write error into display text.
 */
#include "presentation/widgets/playlist/add_to_playlist_menu.h"

#include <QColor>
#include <QList>
#include <exception>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "data/database/table_info.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/theme/theme_notifier.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kAddToPlaylistMenuTag = QStringLiteral("AddToPlaylist");

void showAddToPlaylistSnack(AppRouter& router, const QString& text) {
    router.snackBars().show({.text = text, .floating = true});
}

void addToPlaylistFailed(AppRouter& router, const QString& path, std::exception_ptr error) {
    FileLogService::instance().warning(kAddToPlaylistMenuTag, QStringLiteral("Adding ") + path +
                                                                  QStringLiteral(" failed: ") +
                                                                  describeException(error));
    showAddToPlaylistSnack(router, trId("player.actionFailed"));
}

} // namespace

// The strings are taken by value, so they live in the coroutine frame across its suspensions.
// `ref` is a reference, as are the router and manager read from it, so all three must outlive the
// coroutine.
QCoro::Task<> showAddToPlaylistMenu(QPointer<QObject> context, ProviderContainer& ref,
                                    QString path, QString sourceId,
                                    std::optional<QString> thumbnailUrl,
                                    std::optional<QString> title,
                                    std::optional<qint64> durationMs) {
    AppRouter& router = ref.read(routerProvider);
    PlaylistManager& manager = ref.read(playlistManagerProvider);
    const QColor panel = QColor::fromRgba(ref.read(themeProvider).appThemeData().surface);

    if (manager.state().isLoading || manager.state().playlists.empty()) {
        std::exception_ptr failure;
        try {
            QCoro::Task<> reloading = manager.refresh();
            co_await std::move(reloading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            addToPlaylistFailed(router, path, failure);
            co_return;
        }
    }
    // QPointer turns null once its object is destroyed, which can happen during the reload above.
    // The pointer is only tested, never dereferenced.
    if (!context)
        co_return;

    QList<TVMenuEntry> entries;
    QList<PlaylistModel> offered;
    for (const PlaylistModel& playlist : manager.state().playlists) {
        if (playlist.isDefault)
            continue;
        TVMenuEntry entry;
        // The value is a position in `offered`, not in the manager's list. With a default playlist
        // first and two others after it, the entries get 0 and 1.
        entry.value = int(offered.size());
        entry.label = playlist.name;
        entry.icon = QStringLiteral("queue_music");
        entries.append(entry);
        offered.append(playlist);
    }
    if (entries.isEmpty()) {
        showAddToPlaylistSnack(router, trId("player.noPlaylistsAvailable"));
        co_return;
    }

    QCoro::Task<std::optional<QVariant>> choosing =
        showTVMenu(router, entries, trId("player.addPlaylist"), panel);
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    if (!chosen)
        co_return;
    // `offered` holds copies, so a manager update while the menu was open cannot shift this index
    // to another playlist.
    const PlaylistModel playlist = offered.value(chosen->toInt());

    std::exception_ptr failure;
    try {
        const QString playlistId = playlist.id;
        // A missing title is passed on as an empty string, while thumbnail and duration stay
        // optional.
        const QString storedTitle = title.value_or(QString());
        QCoro::Task<> adding = manager.addToPlaylist(path, playlistId, sourceId, thumbnailUrl,
                                                     storedTitle, durationMs);
        co_await std::move(adding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        addToPlaylistFailed(router, path, failure);
        co_return;
    }
    // Also for an item the playlist held already: the user asked for it to be there, and it is.
    showAddToPlaylistSnack(router, trId("player.addedToPlaylist", {playlist.name}));
}

// `error` must hold an exception, since rethrowing a null pointer is undefined. Two refusal
// reasons "a" and "b" are joined as "a; b"; any other exception gets its text from `failureText`.
QString playlistWriteFailureText(std::exception_ptr error) {
    QString reason;
    try {
        std::rethrow_exception(error);
    } catch (const InvalidChangeSetError& refused) {
        reason = refused.failures().join(QStringLiteral("; "));
    } catch (...) {
        reason = failureText(error);
    }
    return trId("common.error") + QStringLiteral(": ") + reason;
}

} // namespace kestro
