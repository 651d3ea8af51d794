/*
 * Carries one IPTV open from the home grid to the live player as a single coroutine. A progress
 * dialog opens first, and its completion doubles as the cancel signal: a spawned watcher waits for
 * it and cancels the token the loader was given. Exceptions from loading become a LiveOpenFailed
 * value, so after the wait there is one result to branch on. The dialog is closed and its
 * completion awaited before the player opens or a snack bar appears.
 */
#include "presentation/pages/home/home_live_open.h"

#include <QPointer>

#include "core/localization/texts.h"
#include "domain/epg/epg_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/live_open/live_open_dialog_model.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

// Taken by value, so the spawned task keeps its own hold on the future and the token. It also runs
// after a finished load, when the token's state has already been read.
QCoro::Task<> cancelLiveOpenWhenDialogCloses(SharedFuture<QVariant> closed,
                                     std::shared_ptr<OpenCancelToken> token) {
    co_await closed;
    token->cancel();
}

QCoro::Task<LiveOpenResult> loadLiveOpenSource(ProviderContainer& container, MediaSource source,
                                           std::shared_ptr<OpenCancelToken> token,
                                           std::shared_ptr<LiveOpenProgressNotifier> progress) {
    try {
        if (!container.exists(liveOpenLoaderProvider))
            throw LiveTvMissingError();
        LiveOpenLoader& loader = container.read(liveOpenLoaderProvider);
        // "IPTV" reads the same in both languages.
        const LiveOpenLabels labels{QStringLiteral("IPTV"), trId("m3u8.auto")};
        QCoro::Task<LiveOpenResult> loading =
            loader.load(std::move(source), token, labels,
                        [progress](const LiveOpenProgress& report) { progress->set(report); });
        // Awaited inside the try: a failure that surfaces while the load is suspended reaches the
        // catch below too.
        co_return co_await std::move(loading);
    } catch (...) {
        co_return LiveOpenFailed{LiveOpenFailure::loadError, std::current_exception()};
    }
}

} // namespace

std::optional<QString> liveOpenFailureText(const LiveOpenFailed& failed) {
    switch (failed.failure) {
    case LiveOpenFailure::cancelled:
        return std::nullopt;
    case LiveOpenFailure::emptyPlaylist:
        return trId("m3u8.failedLoadPlaylist");
    case LiveOpenFailure::noChannels:
        return trId("m3u8.noChannels");
    case LiveOpenFailure::timeout:
        return trId("m3u8.loadTimeout");
    case LiveOpenFailure::loadError:
        // Without a detail the message gets an empty string as its argument.
        return trId("m3u8.loadingFailed",
                    {failed.detail ? failureText(failed.detail) : QString()});
    }
    return std::nullopt;
}

QCoro::Task<> openIptvSource(ProviderContainer& container, MediaSource source) {
    // Everything the steps after the waits need is taken first.
    QPointer<AppRouter> router(&container.read(routerProvider));
    // Null when no guide is registered; the open then goes on without registering channels.
    EpgService* guide =
        container.exists(epgServiceProvider) ? &container.read(epgServiceProvider) : nullptr;
    const auto token = std::make_shared<OpenCancelToken>();
    // The dialog is handed the dereferenced notifier, so this frame holds it until the dialog has
    // closed.
    const auto progress = std::make_shared<LiveOpenProgressNotifier>(std::nullopt);

    // Closing the dialog, for whatever reason, is the user's cancel.
    QPointer<AppRoute> dialog = openLiveOpenDialog(*router, *progress, source.name);
    const SharedFuture<QVariant> closed = dialog->completion();
    spawn(cancelLiveOpenWhenDialogCloses(closed, token), QStringLiteral("IPTV open dialog"));

    QCoro::Task<LiveOpenResult> loading = loadLiveOpenSource(container, source, token, progress);
    const LiveOpenResult result = co_await std::move(loading);
    // Read before closing: closing completes the route, which cancels the token.
    const bool cancelled = token->isCancelled();
    closeLiveOpenDialog(dialog.data());
    co_await closed;
    // The router may have been destroyed during the waits; the QPointer is null then.
    if (cancelled || !router)
        co_return;

    if (const auto* ready = std::get_if<LiveOpenReady>(&result)) {
        const LiveOpenArgs& args = ready->args;
        if (guide && args.epgUrl && !args.epgUrl->isEmpty()) {
            std::vector<GuideChannel> channels;
            // Groups are flattened: two groups of 3 and 4 channels register as one list of 7.
            for (const LiveChannelGroup& group : *args.channelGroups) {
                for (const LiveChannel& channel : group.channels)
                    channels.push_back({channel.name, channel.tvgId});
            }
            guide->registerChannels(*args.epgUrl, std::move(channels));
        }
        const std::optional<QVariantMap> headers =
            args.httpHeaders ? std::optional(liveHeadersToVariant(*args.httpHeaders)) : std::nullopt;
        router->goToLivePlayer(args.channelGroups, args.epgUrl, headers, args.playlistRevision,
                               args.sourceId);
        co_return;
    }
    if (const std::optional<QString> text =
            liveOpenFailureText(std::get<LiveOpenFailed>(result))) {
        router->snackBars().show({.text = *text});
    }
}

} // namespace kestro
