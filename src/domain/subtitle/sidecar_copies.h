#pragma once

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "domain/engine/mpv_track_list.h"

namespace kestro {

// The folder of the local copies of streamed sidecar subtitles:
// <temp>/kestro_sidecars/<hash16(source id)>/<hash16(folder path)>/<hash16(name)>.<ext>.
// The temporary folder is the app's private one, not the shared /tmp: other users could read
// or plant copies there. All on the UI thread.

inline constexpr std::int64_t kSidecarCopiesCapBytes = 128ll * 1024 * 1024;

// The first 16 characters of the lower-case hex MD5 of the text's UTF-8 bytes.
QString hash16(const QString& text);

// <base>/kestro_sidecars.
QString sidecarCopiesRootIn(const QString& base);

// The root under `base`, or under the app's private temporary folder; waits first for the
// start-up clear when it is still moving the old root aside. Does not create the root.
QCoro::Task<QString> sidecarCopiesRoot(std::optional<QString> base = {});

// The start-up clear: moves the old root aside at once (root + ".old-" + microseconds) and
// deletes every "kestro_sidecars.old-" folder of the temporary folder in the background.
// Completes once the move is done or has failed; never fails (failures are logged).
QCoro::Task<> clearSidecarCopies(std::optional<QString> base = {});

// Deletes the source's copies; never fails (a failure is logged).
QCoro::Task<> purgeSidecarCopies(QString sourceId);

// The size cap over the root: while the files come to more than `capBytes`, deletes the
// unprotected files of the least recently used copy folders first, then the folders left
// empty (dropping them from `folderUse`). ".part" files and `protectedPaths` count but stay.
// Links and other kinds of entries are never entered nor counted. Never fails.
// `folderUse` maps a copy folder's path to its last use, microseconds since the epoch.
void trimSidecarCopies(const QString& root, const QSet<QString>& protectedPaths,
                       QHash<QString, std::int64_t>& folderUse,
                       std::int64_t capBytes = kSidecarCopiesCapBytes);

// Ids of the external subtitle tracks whose file lies within the root and either is not kept
// or repeats a kept file (the selected one of a file's tracks survives, else the first).
std::vector<qint64> straySidecarTrackIds(const std::vector<MpvTrackEntry>& tracks,
                                         const QString& root, const QSet<QString>& keep);

using EngineCommand = std::function<QCoro::Task<int>(QStringList args)>;

// Sends "sub-remove" for each stray track of the current track list; the number removed.
QCoro::Task<int> removeStraySidecars(EngineCommand command, QString root,
                                     std::function<bool()> isCurrent,
                                     std::function<QSet<QString>()> keep,
                                     std::function<QCoro::Task<std::vector<MpvTrackEntry>>()> tracks);

} // namespace kestro
