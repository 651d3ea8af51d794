#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/localization/app_locale.h"
#include "data/models/playback_origin.h"
#include "domain/history/history_service.h"
#include "domain/history/series_entry.h"
#include "domain/media/media_item.h"
#include "domain/playback/player_media_item.h"
#include "domain/sources/source_item.h"

namespace kestro {

class BrowseNotifier;
class MediaServerAdapterBase;
class ProviderContainer;

// Turns a history entry, which names what was watched, back into a playback: finds the
// source, rebuilds a play queue around the entry and opens the player page. Every step runs on
// the UI thread; `context` is the calling view, and nothing touches the screen once it is gone.
class HistoryPlaybackHelper {
public:
    // A media reference id split into its source id and the path (or server item id) within.
    struct MediaRefParts {
        QString sourceId;
        QString path;
        bool operator==(const MediaRefParts&) const = default;
    };

    // How a media-server entry is resumed: at the episode its series opens on now (the
    // continue-watching row), or as the entry itself within its season's episodes (the
    // history page).
    enum class ServerRoad { seriesEntry, season };

    // Resumes any history entry. A second call while one is still on its way to the player
    // page is ignored (a double click would otherwise push two pages). A failure shows
    // "Failed to play: " and its text, unless it is a credential failure of the source.
    static QCoro::Task<> resumePlayback(QPointer<QObject> context, ProviderContainer& ref,
                                        HistoryItem item,
                                        ServerRoad road = ServerRoad::seriesEntry);
    // The road of every source that is not a media server: the favourites queue when the
    // entry was last played from there, else the playable files of its folder.
    static QCoro::Task<> resumeLocalPlayback(QPointer<QObject> context, ProviderContainer& ref,
                                             QString sourceId, QString path, HistoryItem item);
    // Opens the player page so that it shows the credential failure `error` stands for; true
    // when it stands for one (also when the view was already gone).
    static bool openPlayerForCredentialFailure(const QPointer<QObject>& context,
                                               ProviderContainer& ref, std::exception_ptr error,
                                               const QString& path, const QString& sourceId,
                                               const std::optional<QString>& thumbnail,
                                               const QString& title);

    // Splits at every ":": the first part is the source id, the rest joined again with ":" the
    // path, so that paths and server ids may hold ":"; an id without ":" has an empty path.
    static MediaRefParts parseMediaRefId(const QString& id);
    // The part before the last "/" when that "/" is not the first character, else "/".
    static QString getParentPath(const QString& path);
    // The display title of an episode given as a browse entry: "Series · S01E02 · Name", or
    // the entry's title when its series, season or episode is unknown.
    static QString buildEpisodeTitle(const SourceItem& entry, AppLocale tables);

private:
    struct FavoritesQueue {
        int currentIndex = -1;
        std::vector<PlayerMediaItem> items;
    };

    static QCoro::Task<> resumeEmbyPlayback(QPointer<QObject> context, ProviderContainer& ref,
                                            QString sourceId, QString path, HistoryItem item);
    static QCoro::Task<> resumeSeasonPlayback(QPointer<QObject> context, ProviderContainer& ref,
                                              QString sourceId, QString path, HistoryItem item);
    // A media-server entry's adapter and the server's details of the item its path names.
    struct ServerItem {
        std::shared_ptr<MediaServerAdapterBase> server;
        QString itemId;
        MediaItem details;
    };
    static QCoro::Task<ServerItem> serverItemOf(ProviderContainer& ref, QString sourceId,
                                                QString path);
    static QCoro::Task<SeriesEntry> resolveSeriesEntry(MediaServerAdapterBase& adapter,
                                                       MediaItem details, bool forceRefresh);
    static QCoro::Task<std::optional<FavoritesQueue>>
    buildFavoritesQueue(ProviderContainer& ref, QString id, QString title);
    static QCoro::Task<> queueFromDirectory(ProviderContainer& ref, BrowseNotifier& browse,
                                            QString sourceId, QString path, PlaybackOrigin origin);
    static bool isSameSeason(const MediaItem& episode, const MediaItem& target);
    static bool sourceItemIsPlayed(const SourceItem& entry);
    static QString basename(const QString& path);
};

} // namespace kestro
