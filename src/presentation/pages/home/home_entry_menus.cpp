/*
 * Runs the home page's menus for a source or a playlist: a sheet opens, its answer picks a branch,
 * and the branch edits, refreshes or deletes. The steps are coroutines that wait for one another.
 * Sheets and dialogs opened here go through answerOfHomeModal, which hands back an untyped value;
 * its callers check the type, so an answer of another kind means no action. Sources and playlists
 * are passed by value, since the lists they came from can change while a modal is open. The
 * container comes by reference and has to outlive the coroutine.
 */
#include "presentation/pages/home/home_entry_menus.h"

#include <QColor>
#include <QPointer>

#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "data/models/m3u8_config.h"
#include "domain/history/history_providers.h"
#include "domain/history/history_service.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "presentation/pages/home/playlist_freshness_text.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "presentation/widgets/playlist/add_to_playlist_menu.h"
#include "router/app_router.h"

namespace kestro {

namespace {

// One row of a home menu sheet.
QVariantMap homeMenuRow(const QString& value, const QString& label, const QString& icon,
                        bool destructive = false) {
    // `value` is what the sheet answers with, so it has to match the text its caller compares.
    return {{QStringLiteral("value"), value},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("destructive"), destructive}};
}

// Opens a modal route of the QML type named `name` and answers what it closed with.
QCoro::Task<QVariant> answerOfHomeModal(AppRouter& router, QString type, QVariantMap properties,
                                        QString name) {
    ModalOptions options;
    options.name = name;
    AppRoute* route = router.openModal(RouteComponent::ofType(type, properties), options);
    // The future is held in this coroutine's own frame, so `route` is not used again after the
    // modal has closed.
    const SharedFuture<QVariant> closed = route->completion();
    co_return co_await closed;
}

// Opens the sheet and answers the chosen row's value, or an empty text when it was closed.
QCoro::Task<QString> chooseFromHomeMenu(AppRouter& router, QString title, QVariantList rows,
                                        QObject* freshness = nullptr) {
    QVariantMap properties{{QStringLiteral("title"), title}, {QStringLiteral("entries"), rows}};
    // Only a sheet that was given one gets the property. It receives a bare pointer, so the caller
    // keeps the object alive until this task is done.
    if (freshness)
        properties.insert(QStringLiteral("freshness"), QVariant::fromValue(freshness));
    QCoro::Task<QVariant> asking = answerOfHomeModal(router, QStringLiteral("HomeEntryMenu"),
                                                     properties,
                                                     QStringLiteral("home-entry-menu"));
    const QVariant answer = co_await std::move(asking);
    // An answer of any other type, an invalid one included, becomes an empty text, which equals no
    // row's value.
    co_return answer.typeId() == QMetaType::QString ? answer.toString() : QString();
}

// A confirmation with Cancel (the first focus) and a red Delete; true when Delete was chosen.
QCoro::Task<bool> confirmHomeDelete(AppRouter& router, QString title, QString message) {
    const QVariantMap texts{
        {QStringLiteral("title"), title},
        {QStringLiteral("message"), message},
        {QStringLiteral("cancelLabel"), trId("common.cancel")},
        {QStringLiteral("confirmLabel"), trId("common.delete")},
    };
    QCoro::Task<QVariant> asking = answerOfHomeModal(
        router, QStringLiteral("ExitConfirmDialog"), texts, QStringLiteral("home-delete-confirm"));
    const QVariant answer = co_await std::move(asking);
    // The type is checked first, as toBool could also read true out of a number or a text.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

void showHomeSnack(AppRouter& router, const QString& text, bool floating = false,
                   bool error = false) {
    router.snackBars().show({.text = text, .floating = floating, .tone = error ? SnackBarTone::error : SnackBarTone::plain});
}

bool homeIsIptvPlaylist(const MediaSource& source) {
    // The type is tested first, so the stored config is parsed for m3u8 sources alone. One marked
    // as a direct stream does not count as a playlist.
    return source.type == SourceType::m3u8 && !M3u8Config::fromJson(source.config).isDirectStream;
}

QCoro::Task<> homeRenamePlaylist(ProviderContainer& container, PlaylistModel playlist) {
    AppRouter& router = container.read(routerProvider);
    const QVariantMap properties{
        {QStringLiteral("title"), trId("playlist.rename")},
        {QStringLiteral("confirmLabel"), trId("common.rename")},
        {QStringLiteral("initialText"), playlist.name},
    };
    QCoro::Task<QVariant> asking = answerOfHomeModal(
        router, QStringLiteral("CreatePlaylistDialog"), properties,
        QStringLiteral("rename-playlist"));
    const QVariant answer = co_await std::move(asking);
    if (answer.typeId() != QMetaType::QString)
        co_return;
    // Trimmed before both tests: with the name "Films", typing " Films " counts as unchanged.
    const QString name = answer.toString().trimmed();
    // A blank or unchanged name changes nothing.
    if (name.isEmpty() || name == playlist.name)
        co_return;
    // The dialog sets no length limit: a name the store refuses is said in red.
    try {
        QCoro::Task<> updating =
            container.read(playlistManagerProvider).updatePlaylist(playlist.id, name);
        co_await std::move(updating);
    } catch (...) {
        showHomeSnack(router, playlistWriteFailureText(std::current_exception()), true, true);
    }
}

QCoro::Task<> homeDeletePlaylist(ProviderContainer& container, PlaylistModel playlist) {
    AppRouter& router = container.read(routerProvider);
    QCoro::Task<bool> asking =
        confirmHomeDelete(router, trId("fileOperations.deleteOneTitle", {playlist.name}),
                          trId("playlist.deleteConfirm", {playlist.name}));
    if (!co_await std::move(asking))
        co_return;
    // The manager reloads its playlists itself, and the grid follows.
    QCoro::Task<bool> deleting = container.read(playlistManagerProvider).deletePlaylist(playlist.id);
    co_await std::move(deleting);
    showHomeSnack(router, trId("playlist.deleted", {playlist.name}), true);
}

} // namespace

// Watches the status under the source's id and update time, and keeps what it is given in
// `status_`. The direct update() call fills the lines at once, so the sheet has text before the
// first change is signalled.
PlaylistFreshnessLines::PlaylistFreshnessLines(ProviderContainer& container,
                                               const MediaSource& source)
    : status_(container.watch(playlistStatusProvider,
                              PlaylistStatusArgs{source.id, source.updatedAt})) {
    connect(status_.get(), &NotifierBase::changed, this, &PlaylistFreshnessLines::update);
    update();
}

void PlaylistFreshnessLines::update() {
    // Until the status stream delivers, the status is an empty one.
    const PlaylistStatus* delivered = status_->state().valueOrNull();
    const PlaylistStatus status = delivered ? *delivered : PlaylistStatus{};
    const AppLocale locale = LocaleSettings::instance().currentLocale();
    // The first line is there for any status; the second joins it when there is a change to tell,
    // so the sheet gets one or two lines.
    QStringList lines{PlaylistFreshnessText::primary(status, locale)};
    if (const std::optional<QString> changed = PlaylistFreshnessText::changed(status, locale))
        lines << *changed;
    // Different statuses can read the same, and then no change is signalled.
    if (lines == lines_)
        return;
    lines_ = lines;
    emit linesChanged();
}

namespace home_menus {

QCoro::Task<> showSourceMenu(ProviderContainer& container, MediaSource source) {
    AppRouter& router = container.read(routerProvider);
    // Lives in this coroutine because the sheet only borrows it. It stays null for sources that
    // are not IPTV playlists, and the sheet then gets no freshness lines.
    std::unique_ptr<PlaylistFreshnessLines> freshness;
    if (homeIsIptvPlaylist(source))
        freshness = std::make_unique<PlaylistFreshnessLines>(container, source);
    const QVariantList rows{
        homeMenuRow(QStringLiteral("edit"), trId("common.edit"), QStringLiteral("edit")),
        homeMenuRow(QStringLiteral("refresh"), trId("common.refresh"), QStringLiteral("refresh")),
        homeMenuRow(QStringLiteral("delete"), trId("common.delete"), QStringLiteral("delete"),
                    true),
    };
    QCoro::Task<QString> choosing = chooseFromHomeMenu(router, source.name, rows, freshness.get());
    const QString choice = co_await std::move(choosing);
    // Dropped once the sheet has answered, so the status is not watched through a long refresh or
    // delete.
    freshness.reset();
    // The texts must match the values of the rows above. An empty choice fits no branch, so
    // closing the sheet does nothing.
    if (choice == u"edit") {
        router.goToEditSource(source.id);
    } else if (choice == u"refresh") {
        QCoro::Task<> refreshing = refreshSource(container, source);
        co_await std::move(refreshing);
    } else if (choice == u"delete") {
        QCoro::Task<bool> asking =
            confirmHomeDelete(router, trId("fileOperations.deleteOneTitle", {source.name}),
                              trId("fileOperations.cannotUndo"));
        if (co_await std::move(asking)) {
            QCoro::Task<> deleting = deleteSourceWithCleanup(container, source);
            co_await std::move(deleting);
        }
    }
}

// The same flow for a playlist, without a refresh row or freshness lines. The chosen step gets its
// own copy of the playlist and is awaited, so this task ends when the step does.
QCoro::Task<> showPlaylistMenu(ProviderContainer& container, PlaylistModel playlist) {
    AppRouter& router = container.read(routerProvider);
    const QVariantList rows{
        homeMenuRow(QStringLiteral("edit"), trId("common.edit"), QStringLiteral("edit")),
        homeMenuRow(QStringLiteral("delete"), trId("common.delete"), QStringLiteral("delete"),
                    true),
    };
    QCoro::Task<QString> choosing = chooseFromHomeMenu(router, playlist.name, rows);
    const QString choice = co_await std::move(choosing);
    if (choice == u"edit") {
        QCoro::Task<> renaming = homeRenamePlaylist(container, playlist);
        co_await std::move(renaming);
    } else if (choice == u"delete") {
        QCoro::Task<> deleting = homeDeletePlaylist(container, playlist);
        co_await std::move(deleting);
    }
}

QCoro::Task<> refreshSource(ProviderContainer& container, MediaSource source) {
    AppRouter& router = container.read(routerProvider);
    // The router can go away during the waits, so afterwards it is reached through this pointer,
    // which turns null with it; `router` itself is not used past this point.
    QPointer<AppRouter> messenger(&router);
    RefreshResult result;
    try {
        QCoro::Task<std::shared_ptr<SourceAdapter>> getting =
            container.read(sourceManagerProvider).getAdapter(source.id);
        // Held in this frame, so that the adapter lives through its own refresh even if the source
        // manager lets go of it.
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(getting);
        QCoro::Task<RefreshResult> refreshing = adapter->refresh();
        result = co_await std::move(refreshing);
    } catch (...) {
        if (messenger)
            showHomeSnack(*messenger,
                          trId("common.refreshFailed", {failureText(std::current_exception())}));
        co_return;
    }
    if (!messenger)
        co_return;
    switch (result.outcome) {
    case RefreshOutcome::nothingToDo:
        showHomeSnack(*messenger, trId("common.nothingToRefresh"));
        break;
    case RefreshOutcome::unchanged:
        showHomeSnack(*messenger, trId("m3u8.refresh.playlistUnchanged"));
        break;
    case RefreshOutcome::updated:
        // Missing counts are shown as 0: a previous count of 120 with no new count fills in 120
        // and 0.
        showHomeSnack(*messenger, trId("m3u8.refresh.playlistUpdated",
                                       {QString::number(result.previousCount.value_or(0)),
                                        QString::number(result.count.value_or(0))}));
        break;
    }
}

QCoro::Task<> deleteSourceWithCleanup(ProviderContainer& container, MediaSource source) {
    AppRouter& router = container.read(routerProvider);
    QPointer<AppRouter> messenger(&router);
    try {
        // The screenshots go first, found by the source's id, and the source itself second. When a
        // step throws, the later ones are skipped, so a failure here leaves the source in place.
        QCoro::Task<> heroes =
            container.read(thumbnailServiceProvider).deleteHeroScreenshotsBySourceId(source.id);
        co_await std::move(heroes);
        QCoro::Task<> deleting = container.read(sourceManagerProvider).deleteSource(source.id);
        co_await std::move(deleting);
        // Comes after the awaited delete, so that the renewed subscription does not start while
        // the source is still being removed.
        container.read(sourcesProvider).resubscribe();
        // The source's history rows went with it: the lists that show them (the hero, the
        // history page) read again now, not at their next write.
        if (const std::shared_ptr<HistoryNotifier> history = container.shared(historyProvider)) {
            // The shared pointer keeps the holder alive until its reload ends; a null one skips
            // this block.
            QCoro::Task<> reloading = history->refresh();
            co_await std::move(reloading);
        }
    } catch (...) {
        if (messenger)
            showHomeSnack(*messenger,
                          trId("player.failedDelete", {failureText(std::current_exception())}),
                          true, true);
        co_return;
    }
    if (messenger)
        showHomeSnack(*messenger, trId("sources.deleted", {source.name}), true);
}

} // namespace home_menus

} // namespace kestro
