/*
 * Registers the app-wide theme and router, and resolves the stored thumbnail of a media reference
 * against the disk. A thumbnail entry starts as loading, reads its row through the DAO, checks
 * that a local path still has its file and publishes the outcome. Invalidation refreshes pictures
 * in two ways: it raises a process-wide version that image views key on, then has an existing
 * entry read its row again. The raise happens whether or not such an entry exists.
 */
#include "presentation/providers/app_providers.h"

#include <QFileInfo>
#include <QPointer>

#include "core/logging/debug_console.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/database_providers.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "presentation/theme/theme_notifier.h"
#include "router/app_router.h"
#include "router/route_observer.h"
#include "tamb_status/tamb_status.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {
int currentThumbnailVersion = 0;
} // namespace

const Provider<ThemeNotifier> themeProvider{
    "themeProvider", [](ProviderContainer&) { return std::make_shared<ThemeNotifier>(); }};

const Provider<AppRouter> routerProvider{
    "routerProvider", [](ProviderContainer&) {
        // Page views only when the telemetry client runs.
        std::shared_ptr<RouteObserver> telemetry;
        // Asked when the router is made; while the client is not initialized, the router gets a
        // null observer.
        if (TambStatus::isInitialized())
            telemetry =
                std::make_shared<TambRouteObserver>(TambStatus::instance().createNavigatorObserver());
        return std::make_shared<AppRouter>(std::move(telemetry));
    }};

ThumbnailUrlEntry::ThumbnailUrlEntry(AppDatabase& db, QString mediaRefId)
    : Notifier(AsyncValue<std::optional<QString>>::loading()), db_(db),
      mediaRefId_(std::move(mediaRefId)) {
    reload();
}

void ThumbnailUrlEntry::reload() {
    // The last value travels along in the loading state, so a view can keep its picture during a
    // reload. An entry that is already loading keeps its state, as on the first reload from the
    // constructor.
    if (!state().isLoading()) {
        const auto* current = state().valueOrNull();
        publish(AsyncValue<std::optional<QString>>::loading(current ? std::optional(*current)
                                                                    : std::nullopt));
    }
    spawn(load(), QStringLiteral("thumbnailUrlProvider"));
}

QCoro::Task<> ThumbnailUrlEntry::load() {
    using Value = AsyncValue<std::optional<QString>>;
    // If two reloads overlap, the first holds 1 and the second 2; when the first resumes, 1 no
    // longer equals generation_ and it ends without publishing.
    const quint64 generation = ++generation_;
    QPointer<ThumbnailUrlEntry> alive(this);
    // The pointer is tested first because generation_ belongs to this object, which may be gone
    // after a co_await.
    auto current = [&] { return alive && generation == generation_; };
    try {
        MediaRefDao& dao = db_.mediaRefDao();
        const std::optional<MediaRefRow> row = co_await dao.getMediaRefById(mediaRefId_);
        if (!current())
            co_return;
        // A missing row, a null thumbnail and an empty one all count as "no thumbnail", which is
        // data and not a failure.
        if (!row || !row->thumbnail || row->thumbnail->isEmpty()) {
            publish(Value::data(std::nullopt));
            co_return;
        }
        const std::optional<QString> storedPath = row->thumbnail;
        const QString stored = *storedPath;
        // A network address names no local file.
        if (stored.startsWith(QLatin1String("http://")) ||
            stored.startsWith(QLatin1String("https://"))) {
            publish(Value::data(stored));
            co_return;
        }
        const bool exists = co_await ThumbnailPathHelper::exists(storedPath);
        if (!current())
            co_return;
        if (exists) {
            publish(Value::data(stored));
            co_return;
        }
        // The row is cleared before the empty value is published, so whoever reacts to the missing
        // thumbnail finds the write done. If the write throws, the entry ends as a failure
        // instead.
        MediaRefsCompanion cleared;
        cleared.id = mediaRefId_;
        cleared.thumbnail = Slot<QString>::null();
        co_await dao.updateMediaRef(cleared);
        if (current())
            publish(Value::data(std::nullopt));
    } catch (...) {
        if (current())
            publish(Value::failure(std::current_exception()));
    }
}

const ProviderFamily<ThumbnailUrlEntry, QString> thumbnailUrlProvider{
    "thumbnailUrlProvider", [](ProviderContainer& c, const QString& mediaRefId) {
        return std::make_shared<ThumbnailUrlEntry>(c.read(databaseProvider), mediaRefId);
    }};

int thumbnailVersion() {
    return currentThumbnailVersion;
}

ThumbnailVersionSignal& ThumbnailVersionSignal::instance() {
    static ThumbnailVersionSignal signal;
    return signal;
}

void invalidateThumbnailUrl(ProviderContainer& registry, const QString& mediaRefId) {
    debugConsole(
        QStringLiteral("[AppProviders] invalidateThumbnailUrl: %1 (container: yes)").arg(mediaRefId));
    // Raised before the signal, so a directly connected slot that calls thumbnailVersion() already
    // gets the new number.
    ++currentThumbnailVersion;
    emit ThumbnailVersionSignal::instance().raised();
    // Image views key their sources on the version, so the raised version is what makes Qt's
    // image cache load the file again; there is no per-file eviction to call.
    ThumbnailUrlEntry* entry = registry.peek(thumbnailUrlProvider, mediaRefId);
    if (!entry)
        return;
    if (const auto* current = entry->state().valueOrNull(); current && *current) {
        debugConsole(QStringLiteral("[AppProviders] invalidateThumbnailUrl: reload %1 (exists: %2)")
                         .arg(**current, QFileInfo::exists(**current) ? QStringLiteral("yes")
                                                                      : QStringLiteral("no")));
    }
    // The entry stays the object views hold; it reads the row again.
    entry->reload();
}

} // namespace kestro
