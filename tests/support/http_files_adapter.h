#pragma once

#include "domain/capabilities/streamable.h"
#include "domain/media/playback_handle.h"
#include "domain/sources/source_adapter.h"
#include "support/loopback_http_server.h"
#include "support/unscripted_sources.h"

namespace kestro::test {

// An adapter whose files are served by a loopback server: each path plays from the server's
// URL of that path, as a media server's files do.
class HttpFilesAdapter : public SourceAdapter, public ReportlessStreamable {
public:
    explicit HttpFilesAdapter(LoopbackHttpServer& server) : server_(server) {}
    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<> dispose() override { co_return; }
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem item) override {
        PlaybackHandle handle;
        handle.url = server_.url(item.path.value_or(item.id)).toString();
        co_return handle;
    }

private:
    LoopbackHttpServer& server_;
};

} // namespace kestro::test
