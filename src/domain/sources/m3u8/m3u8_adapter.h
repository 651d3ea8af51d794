#pragma once

#include <QCoroTask>

#include "domain/capabilities/folder_browsable.h"
#include "domain/sources/m3u8/playlist_status.h"
#include "domain/sources/source_adapter.h"
#include "toolkit/state/notifier.h"

namespace kestro {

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
};

} // namespace kestro
