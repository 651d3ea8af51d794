/*
 * Adds up the thumbnail cache sizes for one settings row and runs the clear that the row offers.
 * start() ties the model to the cache services' change signals and sets off new measurements, so
 * the text is read again as results arrive. A clear passes from openClearDialog() through
 * confirmAndClear() to clearThumbnailCaches(), which needs just the registry and so can finish
 * without the model. The network and file-share services are optional, and their presence is
 * checked before each read.
 */
#include "presentation/pages/settings/cache_settings_tile_model.h"

#include <QPointer>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/database_providers.h"
#include "domain/thumbnail/network_thumbnail_service.h"
#include "domain/thumbnail/smb_thumbnail_service.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/confirm_route.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kCacheSettingsTag = QStringLiteral("CacheSettings");

} // namespace

QCoro::Task<> clearThumbnailCaches(ProviderContainer& ref) {
    ThumbnailService* thumbnails = &ref.read(thumbnailServiceProvider);
    AppDatabase* db = &ref.read(databaseProvider);
    QCoro::Task<AsyncMutex::Lease> locking = thumbnails->cacheLock().lock();
    // The lease lives until the coroutine ends, by return or by exception, so the lock also covers
    // the network, file-share and database steps below.
    const AsyncMutex::Lease lease = co_await std::move(locking);
    QCoro::Task<> deleting = thumbnails->clearCache();
    co_await std::move(deleting);
    // The network cache and the file-share queue come with the thumbnails subsystem; a registry
    // without them skips their steps, as for a folder never set up.
    if (ref.exists(networkThumbnailServiceProvider)) {
        QCoro::Task<> deletingNetwork = ref.read(networkThumbnailServiceProvider).clearCache();
        co_await std::move(deletingNetwork);
    }
    if (ref.exists(smbThumbnailServiceProvider))
        ref.read(smbThumbnailServiceProvider).clearCache();
    QCoro::Task<qint64> forgetting = db->mediaRefDao().clearAllThumbnails();
    co_await std::move(forgetting);
}

CacheSettingsTileModel::CacheSettingsTileModel(QObject* parent) : QObject(parent) {}

ProviderContainer& CacheSettingsTileModel::container() const {
    return registryOf(this);
}

void CacheSettingsTileModel::start() {
    // A second call would connect the signals again, and each cache change would then emit
    // changed() twice.
    if (started_)
        return;
    started_ = true;
    ThumbnailService& thumbnails = container().read(thumbnailServiceProvider);
    connect(&thumbnails, &NotifierBase::changed, this, &CacheSettingsTileModel::changed);
    // Spawned, not awaited: start() returns at once, and the row shows whatever size the state
    // holds until the measurement publishes.
    spawn(thumbnails.measureCacheSize(), kCacheSettingsTag);
    if (container().exists(networkThumbnailServiceProvider)) {
        NetworkThumbnailService& network = container().read(networkThumbnailServiceProvider);
        connect(&network, &NotifierBase::changed, this, &CacheSettingsTileModel::changed);
        spawn(network.measureCacheSize(), kCacheSettingsTag);
    }
    emit changed();
}

QString CacheSettingsTileModel::sizeText() const {
    // The sum is made in bytes and formatted once: 3000000 local and 500000 network bytes go to
    // the formatter as 3500000. Without the network service the local size stands alone.
    qint64 bytes = container().read(thumbnailServiceProvider).state().cacheSize;
    if (container().exists(networkThumbnailServiceProvider))
        bytes += container().read(networkThumbnailServiceProvider).state().cacheSize;
    return trId("settings.cache.thumbnails", {FileLogService::formatLogSize(bytes)});
}

void CacheSettingsTileModel::openClearDialog() {
    spawn(confirmAndClear(), kCacheSettingsTag);
}

QCoro::Task<> CacheSettingsTileModel::confirmAndClear() {
    QPointer<CacheSettingsTileModel> self(this);
    // The registry and the router are fetched before the first wait, because container() works
    // through this model, which may be gone when the coroutine resumes.
    ProviderContainer* ref = &container();
    AppRouter* router = &ref->read(routerProvider);
    QCoro::Task<bool> asking = confirmInModal(
        *router, RouteComponent::ofType(QStringLiteral("ClearCacheDialog"), QVariantMap{}));
    const bool confirmed = co_await std::move(asking);
    // A confirmed clear runs even when the page went before this resumed: only its bar needs it.
    if (!confirmed)
        co_return;
    SnackBarRequest outcome{.floating = true};
    // A std::exception from any clearing step becomes the error text, so the user gets one bar
    // whether the clear succeeds or fails.
    try {
        QCoro::Task<> clearing = clearThumbnailCaches(*ref);
        co_await std::move(clearing);
        outcome.text = trId("settings.cache.cleared");
        outcome.tone = SnackBarTone::success;
    } catch (const std::exception& e) {
        outcome.text = trId("settings.cache.clearFailed", {QString::fromUtf8(e.what())});
        outcome.tone = SnackBarTone::error;
    }
    // Shown only while the settings page is: the row goes with it.
    if (self)
        router->snackBars().show(outcome);
}

} // namespace kestro
