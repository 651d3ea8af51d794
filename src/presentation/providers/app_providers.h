#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "toolkit/state/async_value.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class AppDatabase;
class ThemeNotifier;
class AppRouter;

// The app's one theme.
extern const Provider<ThemeNotifier> themeProvider;
// The route table and navigator.
extern const Provider<AppRouter> routerProvider;

// The thumbnail of one media reference as its row stores it: a network address, or a local
// path (absolute, or relative to the thumbnail base directory) whose file exists; none
// otherwise. A stored path whose file is gone is cleared in the row, so a new one can be made.
class ThumbnailUrlEntry : public Notifier<AsyncValue<std::optional<QString>>> {
public:
    ThumbnailUrlEntry(AppDatabase& db, QString mediaRefId);
    // Reads the row again; a newer reload supersedes one still running.
    void reload();

private:
    QCoro::Task<> load();
    AppDatabase& db_;
    QString mediaRefId_;
    quint64 generation_ = 0;
};

// The thumbnail of a media reference, by its id; kept per id.
extern const ProviderFamily<ThumbnailUrlEntry, QString> thumbnailUrlProvider;

// Raised by every invalidation; thumbnail views put it into their image sources so a raised
// version reloads every visible thumbnail.
int thumbnailVersion();

// Announces every rise of thumbnailVersion(), for views that show local thumbnails.
class ThumbnailVersionSignal : public QObject {
    Q_OBJECT
public:
    static ThumbnailVersionSignal& instance();

signals:
    void raised();
};

// Makes every view that shows the thumbnail of the media reference load it again; the entry
// in `registry`, if one was read, reads its row again.
void invalidateThumbnailUrl(ProviderContainer& registry, const QString& mediaRefId);

} // namespace kestro
