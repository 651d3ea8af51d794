/*
 * Plays a playlist source from plain fields: a test writes them, and the overrides read them at
 * the moment of each call. Changing the playlist, revision or headers tells no listener by itself;
 * the updates and notifier objects are handed out by reference, so a test can drive them directly.
 * Priming, revalidating, testing and browsing finish without waiting, and only getGroups can be
 * held back.
 */
#pragma once

#include <QStringList>
#include <optional>

#include "domain/sources/m3u8/m3u8_adapter.h"
#include "toolkit/async/shared_future.h"

namespace kestro::test {

// A playlist adapter whose playlist, revision, headers and fetch progress the test sets, and
// whose getGroups waits for `groupsAnswer` when one is set (else answers the playlist's groups).
class ScriptedM3u8Adapter : public M3u8Adapter {
public:
    explicit ScriptedM3u8Adapter(bool directStream = false) : directStream_(directStream) {}

    bool isDirectStream() const override { return directStream_; }
    bool isDisposed() const override { return disposed_; }
    ValueNotifier<PlaylistStatus>& statusNotifier() override { return status_; }
    QCoro::Task<> primeStatus() override { co_return; }

    std::optional<M3u8Playlist> playlist() const override { return currentPlaylist; }
    int revision() const override { return currentRevision; }
    M3u8PlaylistUpdates& playlistUpdates() override { return updates_; }
    ValueNotifier<std::optional<PlaylistFetchProgress>>& fetchProgress() override {
        return progress;
    }
    std::optional<TextMap> httpHeaders() const override { return headers; }
    QCoro::Task<QStringList> getGroups() override {
        // Counted before the wait, so a test can see a call that has arrived but not been
        // answered.
        ++groupsCalls;
        if (groupsAnswer) {
            // The copy lives in the coroutine, so a test may reset or replace groupsAnswer while
            // this call is suspended; the call keeps the answer it started with.
            const SharedFuture<QStringList> answer = *groupsAnswer;
            co_return co_await answer;
        }
        co_return currentPlaylist ? currentPlaylist->groups : QStringList();
    }
    QCoro::Task<> revalidateIfStale() override { co_return; }

    QCoro::Task<FolderPage> browseFolder(QString path, SortOrder, bool) override {
        FolderPage page;
        page.path = path;
        co_return page;
    }
    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<> dispose() override {
        // Set before the updates close, so code that runs during close() already sees isDisposed()
        // as true.
        disposed_ = true;
        updates_.close();
        co_return;
    }

    std::optional<M3u8Playlist> currentPlaylist;
    int currentRevision = 0;
    std::optional<TextMap> headers;
    ValueNotifier<std::optional<PlaylistFetchProgress>> progress{std::nullopt};
    std::optional<SharedFuture<QStringList>> groupsAnswer;
    int groupsCalls = 0;

protected:
    bool directStream_;
    bool disposed_ = false;

private:
    ValueNotifier<PlaylistStatus> status_;
    M3u8PlaylistUpdates updates_;
};

} // namespace kestro::test
