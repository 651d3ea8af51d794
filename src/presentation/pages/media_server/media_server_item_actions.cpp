/*
 * Decides what a tap or quick action on a media-server item does, then opens a page or plays the
 * item. Both entry points end in openDetail or the playItem coroutine, while openCollection is
 * reached by taps alone. Playback needs an adapter set beforehand; it fetches a handle, builds the
 * player's item from it, pushes the player route and waits for that route to close. A shared flag
 * keeps one frame from opening two players, and the page pointer is checked again after each wait
 * in playItem.
 */
#include "presentation/pages/media_server/media_server_item_actions.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "core/formatting/formatters.h"
#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "domain/capabilities/streamable.h"
#include "domain/media/media_item_x.h"
#include "presentation/playback/player_exit_reports.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/snack_bar_queue.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// The window of the QML item that holds `object` (a page's view model), if any.
QQuickWindow* windowHolding(QObject* object) {
    // The search begins with the object itself and climbs the QObject parents. The nearest
    // QQuickItem settles the answer, even if it is in no window; a null object gives null.
    for (QObject* at = object; at; at = at->parent()) {
        if (auto* item = qobject_cast<QQuickItem*>(at))
            return item->window();
    }
    return nullptr;
}

// Clears `flag` once the window drew its next frame; without a window, on the next turn of
// the event loop.
void clearAfterNextFrame(std::shared_ptr<bool> flag, QQuickWindow* window) {
    // With no window there is no frame to wait for, and a flag left set would block each later
    // play.
    if (!window) {
        QTimer::singleShot(0, [flag] { *flag = false; });
        return;
    }
    // The flag and window are passed as parameters, not captured: a coroutine keeps its parameters
    // in its own frame, while captures would die with this closure when the function returns.
    auto waiting = [](std::shared_ptr<bool> flag, QPointer<QQuickWindow> window) -> QCoro::Task<> {
        QCoro::Task<bool> drawn = afterNextFrame(window);
        co_await std::move(drawn);
        *flag = false;
    };
    spawn(waiting(std::move(flag), window), QStringLiteral("[MediaServerItemActions] frame"));
}

} // namespace

bool isPlayableKind(MediaKind kind) {
    return kind == MediaKind::movie || kind == MediaKind::episode || kind == MediaKind::liveChannel;
}

ItemTapAction itemTapActionOf(const MediaItem& item, bool collectionsAsDetail) {
    // Collections are settled before the container test, so collectionsAsDetail alone decides
    // where they go.
    if (item.kind == MediaKind::collection)
        return collectionsAsDetail ? ItemTapAction::openDetail : ItemTapAction::openCollection;
    // A movie opens its details on a tap although isPlayableKind accepts it; it plays through the
    // "play" quick action instead.
    if (item.kind == MediaKind::movie || item.isContainer())
        return ItemTapAction::openDetail;
    if (item.kind == MediaKind::episode || item.kind == MediaKind::liveChannel)
        return ItemTapAction::play;
    return ItemTapAction::nothing;
}

PlayerMediaItem serverPlayerItemOf(const QString& sourceId, const MediaItem& item,
                                   const PlaybackHandle& handle) {
    const AppLocale tables = LocaleSettings::instance().currentLocale();
    const QString title =
        item.kind == MediaKind::episode
            ? Formatters::formatEpisodeTitle(item.title, item.episodeNumber, item.title,
                                             item.seasonNumber, item.seriesName, tables)
            : item.title;
    nlohmann::ordered_json metadata = toPlayerMetadata(item);
    // Set after the conversion, so it replaces any value toPlayerMetadata stored under this key.
    metadata["embyType"] = toWire(item.kind).toStdString();
    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = item.images.thumbUrl ? item.images.thumbUrl : item.images.posterUrl;
    extras.playbackHandle = handle;
    extras.metadata = std::move(metadata);
    // An item without a path is identified by its id, so id "42" becomes "/42".
    return PlayerMediaItem(handle.url, title, sourceId,
                           item.path.value_or(QStringLiteral("/") + item.id), std::move(extras));
}

// The container is held by reference and has to outlive this object and the plays it started.
MediaServerItemActions::MediaServerItemActions(ProviderContainer& ref, QString sourceId)
    : ref_(ref), sourceId_(std::move(sourceId)) {}

void MediaServerItemActions::handleItemTap(QPointer<QObject> page, const MediaItem& item,
                                           std::function<void()> afterPlayer,
                                           bool collectionsAsDetail) {
    switch (itemTapActionOf(item, collectionsAsDetail)) {
    case ItemTapAction::openCollection:
        openCollection(item);
        return;
    case ItemTapAction::openDetail:
        openDetail(item);
        return;
    case ItemTapAction::play:
        spawn(playItem(std::move(page), item, std::move(afterPlayer)),
              QStringLiteral("[MediaServerItemActions] play"));
        return;
    case ItemTapAction::nothing:
        return;
    }
}

void MediaServerItemActions::openDetail(const MediaItem& item) {
    const QVariantMap extra = {{QStringLiteral("mediaItem"), QVariant::fromValue(item)},
                               {QStringLiteral("title"), item.title},
                               {QStringLiteral("type"), toWire(item.kind)}};
    ref_.read(routerProvider).push(sourceDetailLocation(sourceId_, item.id), extra);
}

void MediaServerItemActions::openCollection(const MediaItem& item) {
    const QVariantMap extra = {{QStringLiteral("title"), item.title}};
    ref_.read(routerProvider).push(sourcePageLocation(sourceId_, QStringLiteral("collection"), item.id), extra);
}

// The item is taken by value because the coroutine still needs it after the caller's reference may
// have ended.
QCoro::Task<> MediaServerItemActions::playItem(QPointer<QObject> page, MediaItem item,
                                               std::function<void()> afterPlayer) {
    // This local copy keeps the adapter alive through the wait, even if setPlaybackAdapter
    // replaces it meanwhile.
    const std::shared_ptr<Streamable> playback = playback_;
    // Nothing suspends between this test and setting the flag, so no second play can slip in
    // between.
    if (!playback || *openingPlayer_)
        co_return;
    *openingPlayer_ = true;
    clearAfterNextFrame(openingPlayer_, windowHolding(page));
    // The container reference and source id are copied to locals because this object may be gone
    // once the coroutine resumes; no member is used after the first co_await.
    ProviderContainer& ref = ref_;
    const QString sourceId = sourceId_;
    std::exception_ptr failure;
    try {
        QCoro::Task<PlaybackHandle> asking = playback->getPlaybackHandle(item);
        const PlaybackHandle handle = co_await std::move(asking);
        // The page may have been destroyed while the handle was fetched; its QPointer is then null
        // and the player stays closed.
        if (!page)
            co_return;
        AppRoute* route =
            ref.read(routerProvider).goToPlayer(QVariant::fromValue(serverPlayerItemOf(sourceId, item, handle)));
        // A null route is turned into an exception so that it reaches the same notice as a failed
        // handle request.
        if (!route)
            throw KestroError(QStringLiteral("The player could not be opened"));
        QCoro::Task<> closing = playerRouteClosed(ref, route);
        co_await std::move(closing);
        if (page && afterPlayer)
            afterPlayer();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is dropped silently once the page is gone, since the notice concerns a page the
    // user has left.
    if (!failure || !page)
        co_return;
    ref.read(routerProvider)
        .snackBars()
        .show({.text = trId("mediaServer.playbackFailed", {failureText(failure)})});
}

QVariantList MediaServerItemActions::quickActionRows(const MediaItem& item) const {
    QVariantList rows;
    // The action is the fixed key that runQuickAction compares, so it stays untranslated; only the
    // label follows the language.
    const auto row = [&](const char* action, const QString& label, const char* icon) {
        rows << QVariantMap{{QStringLiteral("value"), QLatin1String(action)},
                            {QStringLiteral("label"), label},
                            {QStringLiteral("icon"), QLatin1String(icon)}};
    };
    if (isPlayableKind(item.kind) && playback_)
        row("play", trId("common.play"), "play_arrow");
    row("details", trId("mediaServer.viewDetails"), "info");
    return rows;
}

// The action is carried out without consulting itemTapActionOf, which is how a movie gets to play
// from here. An unknown action does nothing, and "play" without an adapter ends at once inside
// playItem.
void MediaServerItemActions::runQuickAction(QPointer<QObject> page, const MediaItem& item,
                                            const QString& action,
                                            std::function<void()> afterPlayer) {
    if (action == u"play")
        spawn(playItem(std::move(page), item, std::move(afterPlayer)),
              QStringLiteral("[MediaServerItemActions] play"));
    else if (action == u"details")
        openDetail(item);
}

} // namespace kestro
