#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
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

// A failed playlist create or rename as its red snack bar says it: "Error: " and, for a row the
// store refused (a name over 100 characters), only the store's reasons, not the whole row.
QString playlistWriteFailureText(std::exception_ptr error);

} // namespace kestro
