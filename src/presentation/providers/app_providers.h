#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "presentation/providers/provider_container.h"

namespace kestro {

class AppDatabase;
class PreferencesStore;
class ThemeNotifier;
class AppRouter;

// The registry container of the running app, absent until start-up has created it.
ProviderContainer* appProviderContainer();
// Installs (or clears, with nullptr) the running app's container; the previous one is disposed.
void setAppProviderContainer(std::unique_ptr<ProviderContainer> container);

// The preferences store; start-up provides the opened store.
extern const Provider<PreferencesStore> sharedPreferencesProvider;
// The main database; start-up provides the one it created for the process.
extern const Provider<AppDatabase> databaseProvider;
// The app's one theme.
extern const Provider<ThemeNotifier> themeProvider;
// The route table and navigator.
extern const Provider<AppRouter> routerProvider;
// The local thumbnail file of a media reference, or nothing; provided by the thumbnail store.
extern const ProviderFamily<std::optional<QString>, QString> thumbnailUrlProvider;

// Raised by every invalidation; thumbnail views put it into their image sources so a raised
// version reloads every visible thumbnail.
int thumbnailVersion();

// Makes every view that shows the thumbnail of the media reference load it again.
void invalidateThumbnailUrl(const QString& mediaRefId);

} // namespace kestro
