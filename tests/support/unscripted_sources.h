/*
 * Provides fakes for source managers, source repositories, media-server adapters and stream
 * sources, in layers a test can derive from. The unscripted bases throw std::logic_error from
 * nearly every operation. AdapterMapSourceManager replaces some of those throws with answers from
 * maps the test fills, and SourceMapSourceManager adds lookups of the sources themselves. The
 * throwing overrides are plain functions, so they fail at the call itself; the ones using
 * co_return or co_await are coroutines, whose exceptions reach the caller when the task is
 * awaited.
 */
#pragma once

#include <QCoroTimer>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>

#include "domain/capabilities/streamable.h"
#include "domain/media/playback_session.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_repository.h"

namespace kestro::test {

// Bases for fakes: every operation a test did not script fails loudly, so a fake only
// overrides what its test uses.
class UnscriptedSourceManager : public SourceManager {
public:
    // Without co_return or co_await this is no coroutine: the exception leaves the call before a
    // task exists, so it shows even if the caller would have dropped the task.
    QCoro::Task<std::optional<MediaSource>> getSource(QString) override { throw unscripted(); }
    QCoro::Task<std::vector<MediaSource>> getAllSources() override { throw unscripted(); }
    QCoro::Task<QHash<QString, MediaSource>> getSourcesByIds(std::vector<QString>) override {
        throw unscripted();
    }
    QCoro::Task<std::optional<MediaSource>> getSettledSource(QString) override {
        throw unscripted();
    }
    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString) override { throw unscripted(); }
    QCoro::Task<> addSource(MediaSource) override { throw unscripted(); }
    QCoro::Task<> updateSource(MediaSource, std::optional<CredentialStatus>) override {
        throw unscripted();
    }
    QCoro::Task<> deleteSource(QString) override { throw unscripted(); }
    QCoro::Task<ConnectionResult> testConnection(MediaSource) override { throw unscripted(); }
    QCoro::Task<> reorderMediaLibrary(std::vector<MediaLibraryReorderEntry>, int, int) override {
        throw unscripted();
    }
    QCoro::Task<> updateLastAccess(QString) override { throw unscripted(); }
    QCoro::Task<std::optional<CredentialStatus>> credentialProblemOf(QString, bool) override {
        throw unscripted();
    }
    // Returns no task, but fails in the same way as the asynchronous operations.
    void releaseUnsavedLogin(const MediaSource&) override { throw unscripted(); }
    QCoro::Task<std::vector<MediaServerLogin>> readableLogins() override { throw unscripted(); }
    void releaseForgottenLogins(std::vector<MediaServerLogin>) override { throw unscripted(); }
    // Throws as well, unlike dispose() of the adapter fake below, so a test whose code disposes
    // its manager has to override this.
    QCoro::Task<> disposeAll() override { throw unscripted(); }

private:
    // Private, so a derived fake can't call it. The message tells which kind of fake was hit but
    // not which method.
    static std::logic_error unscripted() {
        return std::logic_error("source manager call the test did not script");
    }
};

// A manager that answers adapters from a map, on a later turn of the loop as the real one
// does; ids in `blocked` fail with their credential status.
class AdapterMapSourceManager : public UnscriptedSourceManager {
public:
    // Keyed by source id and filled by the test. The map shares ownership of its adapters with
    // whoever getAdapter() handed them to.
    std::map<QString, std::shared_ptr<SourceAdapter>> adapters;
    // Looked up before the adapters, so an id in both maps fails with its credential status.
    std::map<QString, CredentialStatus> blocked;
    // Answer without waiting for a turn, as the app's manager answers an adapter it holds.
    bool answersAtOnce = false;

    // Takes the id by value, which keeps it in the coroutine's frame across the wait. With
    // answersAtOnce set nothing suspends, and the task is already finished when the call returns.
    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString sourceId) override {
        // A test may end, and this manager with it, while a page's read waits for its turn; the
        // turn then ends in the next test's event loop and must not read the maps.
        if (!answersAtOnce) {
            // Held in the frame, not read through this, because after the wait this may point to a
            // destroyed manager.
            const std::weak_ptr<void> alive = alive_;
            // Even a zero-length sleep resumes through a timer, so this path needs a running event
            // loop.
            QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turn);
            // Must come before the first use of a member after the wait. The exception ends the
            // coroutine without reading either map.
            if (alive.expired())
                throw KestroError(QStringLiteral("The source manager is gone"));
        }
        // For example, an id "a" in both maps throws here and its adapter is not looked up.
        if (auto status = blocked.find(sourceId); status != blocked.end())
            throw CredentialsUnavailableException(sourceId, status->second);
        // Uses find() because operator[] would insert an empty adapter for an unknown id.
        auto found = adapters.find(sourceId);
        if (found == adapters.end())
            throw KestroError(QStringLiteral("Source not found: ") + sourceId);
        // A copy: co_return of an lvalue would move the cached adapter out of the map.
        std::shared_ptr<SourceAdapter> adapter = found->second;
        co_return adapter;
    }
    // Empty even when the adapters map has entries; the two are not tied together.
    QCoro::Task<std::vector<MediaSource>> getAllSources() override { co_return {}; }
    // Accepts the new order and drops it, so code that reorders runs through without a script.
    QCoro::Task<> reorderMediaLibrary(std::vector<MediaLibraryReorderEntry>, int, int) override {
        co_return;
    }

private:
    // Only its lifetime matters, not the stored number. Destroying the manager releases the sole
    // strong reference, which makes the weak pointers held by waiting getAdapter() calls expire.
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

// Beside the adapters, sources by id, as the local history reads them; last-access stamps are
// accepted and dropped.
class SourceMapSourceManager : public AdapterMapSourceManager {
public:
    // Independent of the adapters map: an id present only here is found by getSource(), while
    // getAdapter() still throws for it.
    QHash<QString, MediaSource> sources;

    // Answers without waiting for a turn of the loop, whatever answersAtOnce says. An unknown id
    // gives an empty optional, not an exception.
    QCoro::Task<std::optional<MediaSource>> getSource(QString id) override {
        std::optional<MediaSource> found;
        // The check comes first because operator[] on a non-const QHash would add a default source
        // for a missing id.
        if (sources.contains(id))
            found = sources[id];
        co_return found;
    }
    // Unknown ids are left out and repeated ones collapse: for "a", "a", "x" with only "a" known,
    // the result has one entry.
    QCoro::Task<QHash<QString, MediaSource>> getSourcesByIds(std::vector<QString> ids) override {
        QHash<QString, MediaSource> found;
        for (const QString& id : ids)
            if (sources.contains(id))
                found.insert(id, sources[id]);
        co_return found;
    }
    QCoro::Task<> updateLastAccess(QString) override { co_return; }
};

// No operation has a default answer here, so a test overrides each one its code reaches.
class UnscriptedSourceRepository : public SourceRepository {
public:
    QCoro::Task<std::optional<MediaSource>> get(QString) override { throw unscripted(); }
    QCoro::Task<std::vector<MediaSource>> getAll() override { throw unscripted(); }
    QCoro::Task<QHash<QString, MediaSource>> getByIds(std::vector<QString>) override {
        throw unscripted();
    }
    // Throws before a subscription exists, and neither callback is invoked.
    std::unique_ptr<Subscription>
    watchAllOrdered(std::function<void(const std::vector<MediaSourceWithOrder>&)>,
                    std::function<void(std::exception_ptr)>) override {
        throw unscripted();
    }
    QCoro::Task<> insert(MediaSource, qint64) override { throw unscripted(); }
    QCoro::Task<std::optional<MediaSource>> update(MediaSource,
                                                   std::optional<CredentialStatus>) override {
        throw unscripted();
    }
    QCoro::Task<std::optional<MediaSource>> deleteSource(QString) override { throw unscripted(); }
    QCoro::Task<> settle(CredentialStatus) override { throw unscripted(); }
    // A const query throws too, so code that merely checks the login state needs a script for it.
    bool isLoginRejected(const QString&) const override { throw unscripted(); }
    void markLoginRejected(const QString&) override { throw unscripted(); }
    void clearLoginRejected(const QString&) override { throw unscripted(); }
    QCoro::Task<LegacySecretsSweep> migrateLegacySecrets() override { throw unscripted(); }
    QCoro::Task<LegacySecretsScan> scanLegacySecrets() override { throw unscripted(); }

private:
    static std::logic_error unscripted() {
        return std::logic_error("source repository call the test did not script");
    }
};

// Its client points at a closed loopback port and is never asked: every call is the test's.
class UnscriptedMediaServerAdapter : public MediaServerAdapterBase {
public:
    // unusedClient() is static, so it can run here, before the base class is constructed.
    UnscriptedMediaServerAdapter() : MediaServerAdapterBase(MediaSource(), unusedClient()) {}

    QCoro::Task<ConnectionResult> testConnection() override { throw unscripted(); }
    // Succeeds, so tearing down an adapter needs no script.
    QCoro::Task<> dispose() override { co_return; }
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem) override { throw unscripted(); }
    QCoro::Task<> reportPlaybackStart(MediaItem, std::optional<PlaybackSession>,
                                      std::chrono::microseconds, bool) override {
        throw unscripted();
    }
    QCoro::Task<> reportPlaybackStop(MediaItem, std::optional<std::chrono::microseconds>,
                                     std::optional<PlaybackSession>) override {
        throw unscripted();
    }
    // A fixed answer instead of a throw; a test that depends on the other value overrides it.
    bool positionlessStopIsExact() const override { return true; }
    QCoro::Task<std::vector<MediaItem>> getCollectionItems(QString) override { throw unscripted(); }
    QCoro::Task<std::vector<MediaItem>> getContinueWatching(int) override { throw unscripted(); }
    QCoro::Task<bool> setFavorite(QString, bool) override { throw unscripted(); }
    QCoro::Task<LibraryPage> getFavorites(int, LibrarySort, int) override { throw unscripted(); }
    QCoro::Task<std::vector<MediaItem>> getLibraries() override { throw unscripted(); }
    QCoro::Task<LibraryPage> getLibraryItems(std::optional<LibraryFilter>, QString, int,
                                             LibrarySort, int) override {
        throw unscripted();
    }
    QCoro::Task<std::vector<MediaItem>> getRecentlyAdded(int, std::optional<QString>) override {
        throw unscripted();
    }
    QCoro::Task<MediaItem> getItemDetails(QString) override { throw unscripted(); }
    QCoro::Task<std::vector<MediaItem>> getSeasons(QString) override { throw unscripted(); }
    QCoro::Task<std::vector<MediaItem>> getEpisodes(QString) override { throw unscripted(); }
    QCoro::Task<bool> setPlayed(QString, bool) override { throw unscripted(); }
    QCoro::Task<std::optional<PlaybackProgress>> getProgress(MediaItem) override {
        throw unscripted();
    }
    QCoro::Task<bool> syncProgress(MediaItem, std::chrono::microseconds,
                                   std::optional<std::chrono::microseconds>,
                                   std::optional<PlaybackSession>, bool) override {
        throw unscripted();
    }
    QCoro::Task<bool> clearResumePosition(QString) override { throw unscripted(); }
    QCoro::Task<std::vector<MediaItem>> search(QString, int) override { throw unscripted(); }
    QCoro::Task<> verifySavedLogin() override { throw unscripted(); }
    QCoro::Task<MediaServerItemDetails> getItemDetailsLegacy(QString) override {
        throw unscripted();
    }
    QCoro::Task<std::vector<SourceItem>> getEpisodesLegacy(QString) override {
        throw unscripted();
    }
    QCoro::Task<SeriesEntry> getSeriesEntry(QString, bool) override { throw unscripted(); }

private:
    static std::logic_error unscripted() {
        return std::logic_error("media-server call the test did not script");
    }
    // Exists to give the base constructor a client. Each call makes a new one, so adapters do not
    // share it.
    static std::shared_ptr<EmbyApiClient> unusedClient() {
        EmbyConfig config;
        config.serverUrl = QStringLiteral("http://127.0.0.1:9");
        config.deviceId = QStringLiteral("unscripted");
        return std::make_shared<EmbyApiClient>(config);
    }
};

// A stream source that keeps no playback state: both reports do nothing. The test writes
// getPlaybackHandle.
class ReportlessStreamable : public Streamable {
public:
    // The co_return makes this a coroutine that finishes within the call; the arguments are
    // ignored.
    QCoro::Task<> reportPlaybackStart(MediaItem, std::optional<PlaybackSession>,
                                      std::chrono::microseconds, bool) override {
        co_return;
    }
    QCoro::Task<> reportPlaybackStop(MediaItem, std::optional<std::chrono::microseconds>,
                                     std::optional<PlaybackSession>) override {
        co_return;
    }
    bool positionlessStopIsExact() const override { return true; }
};

} // namespace kestro::test
