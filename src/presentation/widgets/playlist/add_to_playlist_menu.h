#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace kestro {

class ProviderContainer;

// Lets the user put one item of a source into one of their own playlists: reloads the
// playlists when the manager has none yet or is still loading, offers the non-default ones in
// a TV menu, adds the item to the chosen one and says so in a snack bar. Reload and addition
// failures are logged and shown as "Action failed", never passed on. Stops silently when
// `context` goes away while the playlists reload.
QCoro::Task<> showAddToPlaylistMenu(QPointer<QObject> context, ProviderContainer& ref,
                                    QString path, QString sourceId,
                                    std::optional<QString> thumbnailUrl,
                                    std::optional<QString> title,
                                    std::optional<qint64> durationMs);

} // namespace kestro
