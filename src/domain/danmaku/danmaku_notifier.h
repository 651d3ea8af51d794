#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "domain/danmaku/danmaku_api_client.h"
#include "domain/danmaku/danmaku_comment.h"
#include "domain/danmaku/danmaku_matching.h"
#include "domain/danmaku/danmaku_search_records.h"
#include "domain/media/shared_list.h"
#include "toolkit/state/notifier.h"
#include "toolkit/timestamp.h"

namespace kestro {

class AppDatabase;
class DanmakuServerRepository;
struct DanmakuServerRow;

// One step of the current operation's log, shown in the danmaku settings sheet.
struct DanmakuLogEntry {
    Timestamp time;
    QString message;
    bool isError = false;
    bool operator==(const DanmakuLogEntry&) const = default;
};

// The fields a copyWith replaces; a true clearMatch empties matchResult whatever else is given.
struct DanmakuStateChanges {
    std::optional<SharedList<DanmakuComment>> comments;
    std::optional<bool> isLoading;
    std::optional<bool> loadAttempted;
    std::optional<DanmakuMatchResult> matchResult;
    std::optional<std::vector<DanmakuLogEntry>> logs;
    bool clearMatch = false;
};

struct DanmakuState {
    // Sorted by time. A new load publishes a new list, which a renderer tells apart from the
    // old one by identity.
    SharedList<DanmakuComment> comments;
    // A load, bind, unbind or re-search runs.
    bool isLoading = false;
    // A load, skip, bind, unbind or synthetic fill finished for the current item.
    bool loadAttempted = false;
    // The episode the current item is bound to.
    std::optional<DanmakuMatchResult> matchResult;
    // The current operation's steps, oldest first.
    std::vector<DanmakuLogEntry> logs;

    DanmakuState copyWith(const DanmakuStateChanges& changes) const;
    bool operator==(const DanmakuState&) const = default;
};

// Loads the bullet comments of the played item from every usable comment server: a saved
// binding, else a search by the item's metadata, else (films) a match by file name; the
// comments come from the seven-day cache or the server. Also the manual search, binding and
// unbinding. A newer operation makes every older one stale: it then changes nothing more.
// One per process, on the UI thread.
class DanmakuNotifier : public Notifier<DanmakuState> {
public:
    static constexpr std::chrono::seconds kCacheLifetime{604'800};
    static constexpr int kMaxKeywords = 5;

    // Without a repository the notifier reads the servers through its own, which has no vault
    // and so reads no sealed header value.
    DanmakuNotifier(AppDatabase& db, DanmakuServerRepository* repository);
    ~DanmakuNotifier() override;

    // Completes when the load ends; failures end in the state's log, never in the caller.
    QCoro::Task<> loadDanmaku(QString mediaRefId, QVariantMap metadata, QString title);
    void markSkipped(const QString& message);
    void clear();
    // Generated comments for a media duration (a developer aid).
    void loadSynthetic(std::chrono::milliseconds duration);

    // Every usable server searched for every keyword at once, merged by anime id, best title
    // first. Fails only when nothing was found and a search failed.
    QCoro::Task<std::vector<DanmakuSearchAnime>> searchAnime(QString query);
    // Binds the item to the episode on every usable server and loads its comments.
    QCoro::Task<> bindEpisode(QString animeTitle, qint64 episodeId, QString episodeTitle,
                              QString mediaRefId);
    // Deletes the item's bindings and the cached comments of their episodes.
    QCoro::Task<> unbind(QString mediaRefId);
    // Deletes as unbind does, then loads again from scratch.
    QCoro::Task<> researchAuto(QString mediaRefId, QVariantMap metadata, QString title);
    QString defaultSearchKeyword(const QVariantMap& metadata, const QString& title) const;

    // Closes every server client. Idempotent.
    void dispose();

private:
    int nextGeneration();
    bool isCurrent(int generation) const { return generation == generation_; }
    void log(int generation, const QString& message, bool isError = false);
    void change(const DanmakuStateChanges& changes);
    std::shared_ptr<DanmakuApiClient> clientFor(const DanmakuServerRow& server);
    DanmakuServerRepository& repository();

    QCoro::Task<std::vector<DanmakuComment>> loadFromServer(int generation, DanmakuServerRow server,
                                                            QString mediaRefId,
                                                            DanmakuMediaFacts facts, QString title);
    QCoro::Task<std::optional<DanmakuMatchResult>>
    matchByMetadata(int generation, std::shared_ptr<DanmakuApiClient> client,
                    DanmakuMediaFacts facts, QString title);
    QCoro::Task<std::vector<DanmakuComment>> cachedOrFetched(int generation,
                                                             DanmakuServerRow server,
                                                             std::shared_ptr<DanmakuApiClient> client,
                                                             qint64 episodeId);
    // `comments` stays the caller's, alive while it awaits: the pool reads it in place, so the
    // UI thread makes no copy of a large answer.
    QCoro::Task<> writeCache(QString serverId, qint64 episodeId,
                             const std::vector<DanmakuComment>& comments);
    QCoro::Task<> deleteBindings(QString mediaRefId);
    // Takes a new generation and deletes the item's bindings and their cached comments; true
    // when that worked and the operation is still current (a failure publishes isLoading false).
    QCoro::Task<bool> unbindCurrent(QString mediaRefId);

    AppDatabase& db_;
    DanmakuServerRepository* repository_;
    std::unique_ptr<DanmakuServerRepository> ownRepository_;
    std::map<QString, std::shared_ptr<DanmakuApiClient>> clients_;
    int generation_ = 0;
};

} // namespace kestro
