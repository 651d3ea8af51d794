#include "presentation/providers/library_providers.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "domain/epg/epg_service.h"
#include "domain/sources/m3u8/m3u8_adapter.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/smb_thumbnail_service.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/async/spawn.h"

namespace kestro {

QString toWire(QuickAccessType type) {
    switch (type) {
    case QuickAccessType::favorites:
        return QStringLiteral("favorites");
    case QuickAccessType::history:
        return QStringLiteral("history");
    case QuickAccessType::tags:
        return QStringLiteral("tags");
    case QuickAccessType::downloads:
        return QStringLiteral("downloads");
    }
    return {};
}

QString toString(QuickAccessType type) {
    return QStringLiteral("QuickAccessType.") + toWire(type);
}

QString mediaLibraryItemId(const MediaLibraryItem& item) {
    struct Visitor {
        QString operator()(const media_library::SourceCard& i) const { return i.source.id; }
        QString operator()(const media_library::PlaylistCard& i) const { return i.playlist.id; }
        QString operator()(const media_library::QuickAccessCard& i) const {
            return toWire(i.type);
        }
    };
    return std::visit(Visitor{}, item);
}

qint64 mediaLibraryItemSortOrder(const MediaLibraryItem& item) {
    struct Visitor {
        qint64 operator()(const media_library::SourceCard& i) const { return i.sortOrder; }
        qint64 operator()(const media_library::PlaylistCard& i) const {
            return i.playlist.sortOrder;
        }
        qint64 operator()(const media_library::QuickAccessCard& i) const { return i.sortOrder; }
    };
    return std::visit(Visitor{}, item);
}

QString toString(UpdateSettingsKind kind) {
    switch (kind) {
    case UpdateSettingsKind::apk:
        return QStringLiteral("UpdateSettingsKind.apk");
    case UpdateSettingsKind::sparkle:
        return QStringLiteral("UpdateSettingsKind.sparkle");
    case UpdateSettingsKind::none:
        return QStringLiteral("UpdateSettingsKind.none");
    }
    return {};
}

// ---- Home grid

MediaLibraryItems::MediaLibraryItems(SourcesStream& sources, PlaylistManager& playlists,
                                     ValueNotifier<qint64>& likedCount, TagManager& tags,
                                     ValueNotifier<bool>* hasAnyDownloads)
    : Notifier(AsyncValue<std::vector<MediaLibraryItem>>::loading()), sources_(sources),
      playlists_(playlists), likedCount_(likedCount), tags_(tags),
      hasAnyDownloads_(hasAnyDownloads) {
    // The tag manager publishes after every tagging (usage counts rise), which may add the
    // Tags card, as a like adds the Favorites card.
    for (NotifierBase* watched : std::initializer_list<NotifierBase*>{
             &sources_, &playlists_, &likedCount_, &tags_, hasAnyDownloads_}) {
        if (watched)
            connect(watched, &NotifierBase::changed, this, &MediaLibraryItems::scheduleRecompute);
    }
    spawn(recompute(), QStringLiteral("mediaLibraryItemsProvider"));
}

void MediaLibraryItems::scheduleRecompute() {
    // A burst of changes (the playlists and the liked count move together) is one recompute.
    if (recomputeQueued_)
        return;
    recomputeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        recomputeQueued_ = false;
        spawn(recompute(), QStringLiteral("mediaLibraryItemsProvider"));
    });
}

QCoro::Task<> MediaLibraryItems::recompute() {
    using Value = AsyncValue<std::vector<MediaLibraryItem>>;
    const std::uint64_t generation = ++generation_;
    QPointer<MediaLibraryItems> alive(this);
    const AsyncValue<std::vector<MediaSourceWithOrder>> sources = sources_.state();
    const std::vector<PlaylistModel> playlists = playlists_.state().playlists;
    const qint64 likedCount = likedCount_.state();
    const bool hasAnyDownloads = hasAnyDownloads_ && hasAnyDownloads_->state();
    auto previous = [this] {
        const auto* current = state().valueOrNull();
        return current ? std::optional(*current) : std::nullopt;
    };
    if (!state().isLoading())
        publish(Value::loading(previous()));

    qint64 taggedCount = 0;
    try {
        taggedCount = co_await tags_.getTotalTaggedMediaCount();
    } catch (...) {
        if (alive && generation == generation_)
            publish(Value::failure(std::current_exception()));
        co_return;
    }
    // Only the newest computation lands.
    if (!alive || generation != generation_)
        co_return;
    // Still loading: computed again when the sources arrive.
    if (sources.isLoading())
        co_return;
    if (sources.hasError()) {
        publish(Value::failure(sources.error()));
        co_return;
    }

    std::vector<MediaLibraryItem> items;
    if (const auto* list = sources.valueOrNull()) {
        for (const MediaSourceWithOrder& entry : *list) {
            items.emplace_back(media_library::SourceCard{entry.source, entry.sortOrder});
        }
    }
    for (const PlaylistModel& playlist : playlists) {
        if (!playlist.isDefault)
            items.emplace_back(media_library::PlaylistCard{playlist});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const MediaLibraryItem& a, const MediaLibraryItem& b) {
                         return mediaLibraryItemSortOrder(a) < mediaLibraryItemSortOrder(b);
                     });
    const qint64 last = items.empty() ? 0 : mediaLibraryItemSortOrder(items.back());
    using media_library::QuickAccessCard;
    if (taggedCount > 0) {
        items.emplace_back(QuickAccessCard{QuickAccessType::tags, taggedCount, last + 1});
    }
    if (likedCount > 0) {
        items.emplace_back(QuickAccessCard{QuickAccessType::favorites, likedCount, last + 2});
    }
    items.emplace_back(QuickAccessCard{QuickAccessType::history, 0, last + 3});
    if (hasAnyDownloads) {
        items.emplace_back(QuickAccessCard{QuickAccessType::downloads, 0, last + 4});
    }
    publish(Value::data(std::move(items)));
}

// ---- IPTV playlist status

QString PlaylistStatusArgs::familyKey() const {
    // The number cannot hold "@", so distinct records give distinct keys.
    return sourceId + QLatin1Char('@') + QString::number(updatedAt.microsSinceEpoch) +
           (updatedAt.isUtc ? QStringLiteral("Z") : QString());
}

PlaylistStatusStream::PlaylistStatusStream(SourceManager& sourceManager, const QString& sourceId)
    : Notifier(AsyncValue<PlaylistStatus>::loading()) {
    spawn(run(sourceManager, sourceId), QStringLiteral("playlistStatusProvider"));
}

QCoro::Task<> PlaylistStatusStream::run(SourceManager& sourceManager, QString sourceId) {
    using Value = AsyncValue<PlaylistStatus>;
    QPointer<PlaylistStatusStream> alive(this);
    try {
        std::shared_ptr<SourceAdapter> adapter = co_await sourceManager.getAdapter(sourceId);
        if (!alive)
            co_return;
        auto* playlist = dynamic_cast<M3u8Adapter*>(adapter.get());
        if (!playlist || playlist->isDirectStream()) {
            done_ = true;
            co_return;
        }
        co_await playlist->primeStatus();
        if (!alive)
            co_return;
        if (playlist->isDisposed()) {
            done_ = true;
            co_return;
        }
        adapter_ = std::move(adapter);
        // The connection ends with this entry, which removes the listener.
        ValueNotifier<PlaylistStatus>& status = playlist->statusNotifier();
        connect(&status, &NotifierBase::changed, this,
                [this, &status] { publish(Value::data(status.state())); });
        publish(Value::data(status.state()));
    } catch (...) {
        if (!alive)
            co_return;
        done_ = true;
        publish(Value::failure(std::current_exception()));
    }
}

// ---- Thumbnails

ThumbnailCompletion::ThumbnailCompletion(SmbThumbnailService& service,
                                         ProviderContainer& registry) {
    connect(&service, &SmbThumbnailService::thumbnailCompleted, this,
            [this, &registry](const QString& mediaRefId) {
                // Deferred, so nothing is invalidated while the registry notifies listeners.
                QMetaObject::invokeMethod(
                    this, [&registry, mediaRefId] { invalidateThumbnailUrl(registry, mediaRefId); },
                    Qt::QueuedConnection);
                emit completed(mediaRefId);
            });
}

// ---- Entries

const Provider<MediaLibraryItems> mediaLibraryItemsProvider{
    "mediaLibraryItemsProvider", [](ProviderContainer& c) {
        return std::make_shared<MediaLibraryItems>(
            c.read(sourcesProvider), c.read(playlistManagerProvider), c.read(likedCountProvider),
            c.read(tagManagerProvider),
            c.exists(hasAnyDownloadsProvider) ? &c.read(hasAnyDownloadsProvider) : nullptr);
    }};

const AutoDisposeFamily<PlaylistStatusStream, PlaylistStatusArgs> playlistStatusProvider{
    "playlistStatusProvider", [](ProviderContainer& c, const PlaylistStatusArgs& args) {
        return std::make_shared<PlaylistStatusStream>(c.read(sourceManagerProvider), args.sourceId);
    }};

const Provider<ThumbnailCompletion> thumbnailCompletionProvider{
    "thumbnailCompletionProvider", [](ProviderContainer& c) {
        return std::make_shared<ThumbnailCompletion>(c.read(smbThumbnailServiceProvider), c);
    }};

const Provider<UpdateSettingsKind> updateSettingsKindProvider{
    "updateSettingsKindProvider", [](ProviderContainer&) {
        // The appcast updater answers that it cannot check while no feed is configured, so
        // the settings page offers no update settings then.
        const bool hasFeed = !QString::fromUtf8(KESTRO_UPDATE_FEED_URL).isEmpty();
        return std::make_shared<UpdateSettingsKind>(hasFeed ? UpdateSettingsKind::sparkle
                                                            : UpdateSettingsKind::none);
    }};

const Provider<ValueNotifier<bool>> hasAnyDownloadsProvider{
    "hasAnyDownloadsProvider", "hasAnyDownloadsProvider is provided by the downloads subsystem"};

const Provider<ValueNotifier<qint64>> totalDownloadCountProvider{
    "totalDownloadCountProvider",
    "totalDownloadCountProvider is provided by the downloads subsystem"};

} // namespace kestro
