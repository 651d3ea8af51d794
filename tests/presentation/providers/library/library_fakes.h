/*
 * Gives provider tests in-memory doubles for the source repository, source adapters, source
 * manager and thumbnail service, so that a test decides when data, errors and signals arrive. A
 * test puts a double into a container, reads or watches a provider, then drives the double and
 * looks at the provider's state. Nothing here touches a network. Calls that a test wants to check
 * are counted or recorded in public fields.
 */
#pragma once

#include <QMetaMethod>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "domain/sources/m3u8/m3u8_adapter.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_repository.h"
#include "domain/thumbnail/smb_thumbnail_service.h"
#include "support/scripted_m3u8_adapter.h"
#include "support/unscripted_sources.h"
#include "toolkit/kestro_error.h"

namespace kestro::test {

// A source repository whose ordered watch the test feeds.
class FakeSourceRepository : public test::UnscriptedSourceRepository {
public:
    // Counts calls to the ordered watch and is not lowered when a subscription ends, so a
    // resubscribe shows up as 2.
    int subscriptions = 0;

    std::unique_ptr<Subscription>
    watchAllOrdered(std::function<void(const std::vector<MediaSourceWithOrder>&)> onResult,
                    std::function<void(std::exception_ptr)> onError) override {
        ++subscriptions;
        onResult_ = std::move(onResult);
        onError_ = std::move(onError);
        // The callback captures this, so the repository must outlive the subscription. It clears
        // whatever callbacks are stored at that time, so an old subscription has to end before the
        // next watch begins, or it would silence the new one.
        return std::make_unique<Subscription>([this] {
            onResult_ = {};
            onError_ = {};
        });
    }

    bool subscribed() const { return static_cast<bool>(onResult_); }
    // A list emitted while nobody is subscribed is dropped, not kept for a later subscriber, so a
    // test must read the provider first.
    void emitSources(const std::vector<MediaSourceWithOrder>& sources) {
        if (onResult_)
            onResult_(sources);
    }
    // The callbacks stay in place after an error, so a later emitSources still reaches the same
    // subscriber and can replace the error.
    void fail(const QString& text) {
        if (onError_)
            onError_(std::make_exception_ptr(KestroError(text)));
    }

private:
    std::function<void(const std::vector<MediaSourceWithOrder>&)> onResult_;
    std::function<void(std::exception_ptr)> onError_;
};

inline MediaSourceWithOrder sourceAt(const QString& id, qint64 sortOrder,
                                     SourceType type = SourceType::smb) {
    MediaSource source;
    source.id = id;
    source.name = id;
    source.type = type;
    return {source, sortOrder};
}

// An adapter with no capability beyond the common contract (a WebDAV share, say).
class FakePlainAdapter : public SourceAdapter {
public:
    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<> dispose() override { co_return; }
};

// A status notifier that tells whether anyone listens to it.
class ObservedStatus : public ValueNotifier<PlaylistStatus> {
public:
    bool hasListeners() const {
        // QObject::isSignalConnected is protected, which is why this check needs a subclass.
        return isSignalConnected(QMetaMethod::fromSignal(&NotifierBase::changed));
    }
};

class FakeM3u8Adapter : public test::ScriptedM3u8Adapter {
public:
    explicit FakeM3u8Adapter(bool directStream) : ScriptedM3u8Adapter(directStream) {}

    ValueNotifier<PlaylistStatus>& statusNotifier() override { return status_; }
    const ObservedStatus& observedStatus() const { return status_; }
    // Seeds the status just once: with fetchedAt set, a second call raises primed but leaves the
    // status alone. A disposed adapter is never seeded.
    QCoro::Task<> primeStatus() override {
        ++primed;
        if (disposeWhilePriming)
            disposed_ = true;
        if (!disposed_ && !status_.state().fetchedAt) {
            PlaylistStatus seeded = status_.state();
            seeded.fetchedAt = Timestamp::fromMicros(1'000'000);
            seeded.channelCount = 12;
            status_.set(seeded);
        }
        co_return;
    }

    int primed = 0;
    // Makes the adapter become disposed during primeStatus, for the case where a caller resumes
    // from priming and finds the adapter gone.
    bool disposeWhilePriming = false;

private:
    ObservedStatus status_;
};

class FakeSourceManager : public test::UnscriptedSourceManager {
public:
    std::map<QString, std::shared_ptr<SourceAdapter>> adapters;

    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString sourceId) override {
        auto found = adapters.find(sourceId);
        // Thrown inside a coroutine, so the error reaches the caller when it awaits the task, not
        // at the call itself.
        if (found == adapters.end())
            throw KestroError("Source not found: " + sourceId);
        // A copy: QCoro's co_return moves from an lvalue.
        std::shared_ptr<SourceAdapter> adapter = found->second;
        co_return adapter;
    }
    QCoro::Task<std::vector<MediaSource>> getAllSources() override {
        std::vector<MediaSource> none;
        co_return none;
    }
    QCoro::Task<> reorderMediaLibrary(std::vector<MediaLibraryReorderEntry>, int, int) override {
        co_return;
    }
};

// A thumbnail generator whose queue the test sets.
class FakeSmbThumbnailService : public SmbThumbnailService {
public:
    bool isGenerating(const QString& mediaRefId) const override {
        return generating_.contains(mediaRefId);
    }
    void setGenerating(const QString& mediaRefId, bool generating) {
        if (generating) {
            generating_.insert(mediaRefId);
        } else {
            generating_.remove(mediaRefId);
        }
        // Emitted after the set has changed, so a listener that calls isGenerating from its slot
        // sees the new answer. It also fires when the call changed nothing.
        emit stateChanged();
    }
    // Leaves generating_ untouched; a test that needs both effects must call setGenerating as
    // well.
    void complete(const QString& mediaRefId) { emit thumbnailCompleted(mediaRefId); }
    void enqueueDirectoryItems(const std::vector<SourceItem>& items,
                               const QString& sourceId) override {
        enqueued.push_back({sourceId, items});
    }

    void enqueueMediaRefItems(const QStringList& mediaRefIds) override {
        enqueuedRefs.push_back(mediaRefIds);
    }
    QCoro::Task<std::optional<QByteArray>> grabPlayheadStill(std::optional<QString>, QString,
                                                             std::chrono::milliseconds,
                                                             QString) override {
        co_return std::nullopt;
    }
    void clearCache() override { ++clears; }

    // Every folder handed over, in order.
    std::vector<std::pair<QString, std::vector<SourceItem>>> enqueued;
    // Every list of media reference ids handed over, in order.
    std::vector<QStringList> enqueuedRefs;
    int clears = 0;

private:
    QSet<QString> generating_;
};

} // namespace kestro::test
