#include "app_providers.h"

#include <QFileInfo>

#include "core/logging/debug_console.h"
#include "data/preferences/preferences_store.h"
#include "presentation/theme/theme_notifier.h"
#include "router/app_router.h"

namespace kestro {

namespace {
std::unique_ptr<ProviderContainer>& containerSlot() {
    static std::unique_ptr<ProviderContainer> container;
    return container;
}
int currentThumbnailVersion = 0;
} // namespace

ProviderContainer* appProviderContainer() { return containerSlot().get(); }

void setAppProviderContainer(std::unique_ptr<ProviderContainer> container) {
    auto previous = std::move(containerSlot());
    containerSlot() = std::move(container);
    if (previous) {
        try {
            previous->dispose();
        } catch (...) {
            // A restart of start-up must not fail on the old registry's clean-up.
        }
    }
}

const Provider<PreferencesStore> sharedPreferencesProvider{
    "sharedPreferencesProvider",
    "sharedPreferencesProvider must be overridden in main with the opened preferences store"};

const Provider<AppDatabase> databaseProvider{
    "databaseProvider", "databaseProvider must be overridden in main with the main database"};

const Provider<ThemeNotifier> themeProvider{
    "themeProvider", [](ProviderContainer&) { return std::make_shared<ThemeNotifier>(); }};

const Provider<AppRouter> routerProvider{
    "routerProvider", [](ProviderContainer&) { return std::make_shared<AppRouter>(); }};

const ProviderFamily<std::optional<QString>, QString> thumbnailUrlProvider{
    "thumbnailUrlProvider", "thumbnailUrlProvider is provided by the thumbnail store"};

int thumbnailVersion() { return currentThumbnailVersion; }

void invalidateThumbnailUrl(const QString& mediaRefId) {
    ProviderContainer* container = appProviderContainer();
    debugConsole(QStringLiteral("[AppProviders] invalidateThumbnailUrl: %1 (container: %2)")
                     .arg(mediaRefId, container ? QStringLiteral("yes") : QStringLiteral("no")));
    if (!container) return;
    ++currentThumbnailVersion;
    // Image views key their sources on the version, so the raised version is what makes Qt's
    // image cache load the file again; there is no per-file eviction to call.
    if (auto* current = container->peek(thumbnailUrlProvider, mediaRefId); current && *current) {
        debugConsole(QStringLiteral("[AppProviders] invalidateThumbnailUrl: reload %1 (exists: %2)")
                         .arg(**current, QFileInfo::exists(**current) ? QStringLiteral("yes")
                                                                      : QStringLiteral("no")));
    }
    container->invalidate(thumbnailUrlProvider, mediaRefId);
}

} // namespace kestro
