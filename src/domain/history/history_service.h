#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/localization/app_locale.h"
#include "data/models/media_source.h"
#include "data/models/playback_origin.h"
#include "toolkit/state/notifier.h"
#include "toolkit/timestamp.h"

namespace kestro {

class AppDatabase;
class SourceManager;
class ThumbnailService;
struct MediaRefRow;
struct PlayHistoryRow;

// One entry of the local watch history as the lists show it.
struct HistoryItem {
    QString mediaRefId;
    // The continue-watching group: a server series, a folder, or the item alone.
    QString groupKey;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> heroThumbnail;
    // Only for media-server items.
    std::optional<QString> backdropUrl;
    std::optional<QString> thumbnail;
    bool isMediaServer = false;
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};
    // The stored flag.
    bool finished = false;
    // Finished, or at least 90 % played.
    bool watched = false;
    Timestamp lastPlayed;

    // Position ÷ duration, 0 for a zero duration; not clamped.
    double progress() const;
    // May be negative.
    std::chrono::milliseconds remaining() const;
    QString formattedRemainingLocalized(AppLocale tables) const;

    bool operator==(const HistoryItem&) const = default;
};

struct HistoryState {
    // Newest first, at most 50.
    std::vector<HistoryItem> recentHistory;
    // One item per group, newest first, at most 10.
    std::vector<HistoryItem> continueWatching;
    bool isLoading = false;
    std::optional<QString> error;

    bool operator==(const HistoryState&) const = default;
};

// One playback as the player page reports it.
struct HistoryPlayback {
    std::chrono::milliseconds duration{0};
    // Keys "seriesId", "seriesName", "seasonNumber", "episodeNumber", "episodeName" are read
    // back; a JSON object.
    std::optional<nlohmann::ordered_json> metadata;
    PlaybackOrigin origin = PlaybackOrigin::other;
    QString path;
    std::chrono::milliseconds position{0};
    QString sourceId;
    // May be empty: then the media reference is left alone.
    QString title;
};

// An item of a source as the history names it: source id and path (or server item id).
struct HistoryItemKey {
    QString path;
    QString sourceId;
};

// The local watch history of every source kind: records playbacks and positions, and
// publishes the recent list and the continue-watching groups. Every write reloads before it
// completes; write failures reach the caller, a failed load becomes the state's error.
class HistoryNotifier : public Notifier<HistoryState> {
public:
    static constexpr const char* kLogTag = "HistoryService";
    static constexpr int kRecentLimit = 50;
    static constexpr int kContinueWatchingLimit = 10;
    static constexpr int kLoadedRows = 200;

    // Starts the first load without awaiting it.
    HistoryNotifier(AppDatabase& db, ThumbnailService& thumbnails, SourceManager& sources,
                    QObject* parent = nullptr);

    QCoro::Task<> recordPlayback(HistoryPlayback playback);
    QCoro::Task<> updatePosition(HistoryPlayback playback);
    QCoro::Task<std::optional<HistoryItem>> getHistoryItem(QString sourceId, QString path);
    QCoro::Task<> markAsFinished(HistoryItemKey item);
    QCoro::Task<> clearResumePosition(HistoryItemKey item);
    // Deletes the history of every member of the group; a group without members writes
    // nothing and does not reload.
    QCoro::Task<> removeGroupFromContinueWatching(QString groupKey);
    QCoro::Task<> clearHistoryItem(QString mediaRefId);
    // Hero images stay.
    QCoro::Task<> clearAllHistory();
    QCoro::Task<> refresh();

    void dispose() { disposed_ = true; }

    // A history row as the lists show it, with its reference and the sources by id.
    static HistoryItem toHistoryItem(const PlayHistoryRow& row,
                                     const std::optional<MediaRefRow>& ref,
                                     const QHash<QString, MediaSource>& sources);
    // The first unwatched item of each group (a watched server episode still counts for its
    // series), newest first, at most 10.
    static std::vector<HistoryItem> collapseGroups(const std::vector<HistoryItem>& items);

private:
    QCoro::Task<> load();
    // Awaits the started write, then reloads.
    QCoro::Task<> reloadAfter(QCoro::Task<qint64> write);
    QCoro::Task<> saveMediaRefIfNeeded(std::optional<nlohmann::ordered_json> metadata, QString path,
                                       QString sourceId, QString title);
    QCoro::Task<std::optional<HistoryItem>> itemOf(QString mediaRefId);
    QCoro::Task<QStringList> groupMembers(QString groupKey);
    void update(HistoryState next);

    AppDatabase& db_;
    ThumbnailService& thumbnails_;
    SourceManager& sources_;
    bool disposed_ = false;
};

} // namespace kestro
