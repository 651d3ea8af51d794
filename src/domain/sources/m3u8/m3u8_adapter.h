#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <optional>

#include "domain/capabilities/folder_browsable.h"
#include "domain/sources/m3u8/m3u8_playlist.h"
#include "domain/sources/m3u8/playlist_fetch_progress.h"
#include "domain/sources/m3u8/playlist_status.h"
#include "domain/sources/source_adapter.h"
#include "toolkit/state/notifier.h"
#include "toolkit/text_map.h"

namespace kestro {

// The playlists an adapter commits as changed, each after its revision has grown. Closed when
// the adapter is disposed; nothing is emitted after that.
class M3u8PlaylistUpdates : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isClosed() const { return closed_; }
    void publish(const M3u8Playlist& playlist) {
        if (!closed_)
            emit playlistCommitted(playlist);
    }
    void close() {
        if (closed_)
            return;
        closed_ = true;
        emit closed();
    }

signals:
    void playlistCommitted(const kestro::M3u8Playlist& playlist);
    void closed();

private:
    bool closed_ = false;
};

// The IPTV playlist adapter: the root lists channel groups, a group lists its channels.
class M3u8Adapter : public SourceAdapter, public FolderBrowsable {
public:
    // The configuration names one stream rather than a playlist.
    virtual bool isDirectStream() const = 0;
    // Set by dispose().
    virtual bool isDisposed() const = 0;
    // Starts as the empty status; changes when the playlist is fetched or refreshed.
    virtual ValueNotifier<PlaylistStatus>& statusNotifier() = 0;
    // Seeds the status from the playlist cache's metadata, once, for a remote playlist.
    virtual QCoro::Task<> primeStatus() = 0;

    // The playlist in memory, if any.
    virtual std::optional<M3u8Playlist> playlist() const = 0;
    // Grows by one with every committed change of the playlist.
    virtual int revision() const = 0;
    virtual M3u8PlaylistUpdates& playlistUpdates() = 0;
    // Absent while no network fetch runs.
    virtual ValueNotifier<std::optional<PlaylistFetchProgress>>& fetchProgress() = 0;
    // "User-Agent" from the configuration, then its headers; absent when there are none.
    virtual std::optional<TextMap> httpHeaders() const = 0;
    // The group names of the loaded playlist, in playlist order.
    virtual QCoro::Task<QStringList> getGroups() = 0;
    // Fetches again when the playlist in memory is due; never throws.
    virtual QCoro::Task<> revalidateIfStale() = 0;
};

} // namespace kestro
