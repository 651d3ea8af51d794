#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "core/network/cancel_token.h"
#include "core/network/http_client.h"
#include "data/models/emby/emby_item.h"
#include "data/models/emby/emby_library.h"
#include "data/models/emby/emby_playback_info.h"
#include "data/models/emby/emby_user.h"
#include "data/models/emby_config.h"
#include "data/models/source_type.h"
#include "domain/media/playback_session.h"
#include "domain/sources/media_server/media_server_login.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The longest a whole request may take, by what it does; streams and downloads, which are not
// requests of the client, have none.
struct MediaServerDeadlines {
    std::chrono::milliseconds browsing{60'000};
    std::chrono::milliseconds signIn{30'000};
    std::chrono::milliseconds reports{30'000}; // session reports, user data, logout
};

// The HTTP settings of a media-server client; tests shorten them.
struct MediaServerClientOptions {
    std::chrono::milliseconds connectTimeout{15'000};
    std::chrono::milliseconds receiveTimeout{30'000};
    // Runs the logout's time budget; empty means QTimer.
    CancellableTimerStarter timers;
    MediaServerDeadlines deadlines;
};

// Query pairs in the order they are sent; each value is percent-encoded on the way out.
using MediaServerQuery = std::vector<std::pair<QString, QString>>;

// What getLibraryItems lists.
struct LibraryItemsQuery {
    std::optional<QStringList> itemTypes; // "Movie", "Series" when absent
    QString libraryId;
    std::optional<double> minCommunityRating;
    bool useLibrary = true; // false: no "ParentId", the whole server (box sets)
    QString sortBy;
    QString sortOrder;
    int startIndex = 0;
    std::optional<int> firstYear;
    std::optional<int> lastYear;
};

// The REST client of one Emby server and one configuration, on the UI thread. Every request
// carries the MediaBrowser authorization; with an observer, each answer on a path that depends
// on the saved login tells it whether the server took the login. Failures of the HTTP client
// reach the caller as HttpException; answers of another shape as MediaServerFormatError.
class EmbyApiClient {
public:
    explicit EmbyApiClient(EmbyConfig config,
                           std::optional<SavedLoginObserver> loginObserver = std::nullopt,
                           MediaServerClientOptions options = {});
    virtual ~EmbyApiClient();
    EmbyApiClient(const EmbyApiClient&) = delete;
    EmbyApiClient& operator=(const EmbyApiClient&) = delete;

    virtual SourceType kind() const { return SourceType::emby; }
    // The name of the access-token query parameter of stream and subtitle URLs.
    virtual QString tokenParameterName() const { return QStringLiteral("api_key"); }
    // The headers every request carries; throws KestroError when a value cannot be sent.
    virtual HttpHeaders buildAuthHeaders() const;
    // The file extension of a subtitle stream of that codec.
    virtual QString subtitleFormatSegment(const std::optional<QString>& codec) const;
    // The fields of a stop report without a position that keep the item's resume point, or
    // nothing when none is known to.
    virtual QCoro::Task<std::optional<nlohmann::ordered_json>>
    stoppedFieldsKeepingResume(QString itemId);
    // Whether the server documents the routes on a user's data outside /Users/{userId}, with
    // the user as the "userId" query parameter (Jellyfin since 10.9).
    virtual bool documentsUserRoutes() const { return false; }

    const EmbyConfig& config() const { return config_; }
    // The configuration's server URL trimmed and without trailing slashes.
    const QString& serverBaseUrl() const { return serverBaseUrl_; }

    // Public server information and sign-in.
    QCoro::Task<nlohmann::ordered_json> getServerInfo();
    QCoro::Task<std::vector<EmbyUser>> getPublicUsers();
    QCoro::Task<EmbyAuthResult> authenticateByName(QString userName, QString password);

    // Libraries and browsing.
    QCoro::Task<std::vector<EmbyLibrary>> getLibraries();
    QCoro::Task<EmbyItemsResult> getLibraryItems(LibraryItemsQuery query);
    QCoro::Task<EmbyItemsResult> getItems(QString parentId);
    QCoro::Task<std::vector<EmbyItem>> getRecentlyAdded(int limit,
                                                        std::optional<QString> libraryId);
    QCoro::Task<std::vector<EmbyItem>> getContinueWatching(int limit);
    QCoro::Task<std::vector<EmbyItem>> getNextUp(CancelToken cancel, int limit);
    // An empty list for an answer of another shape.
    QCoro::Task<std::vector<EmbyItem>> getRecentlyPlayedEpisodes(CancelToken cancel);
    QCoro::Task<EmbyItemsResult> getFavorites(std::optional<QStringList> itemTypes, QString sortBy,
                                              QString sortOrder, int startIndex);
    // Items the reader refuses are skipped and logged; an answer of another shape is empty.
    QCoro::Task<std::vector<EmbyItem>> search(QString query);
    QCoro::Task<EmbyItem> getItemDetails(QString itemId);

    // Series.
    QCoro::Task<std::vector<EmbyItem>> getSeasons(QString seriesId);
    // Pages of 500, at most 10.
    QCoro::Task<std::vector<EmbyItem>> getEpisodes(QString seriesId,
                                                   std::optional<QString> seasonId = std::nullopt);
    // An empty list for an answer of another shape.
    QCoro::Task<std::vector<EmbyItem>> getEpisodesByRecency(QString seriesId);

    // User data.
    QCoro::Task<> markPlayed(QString itemId);
    QCoro::Task<> markUnplayed(QString itemId);
    QCoro::Task<> setFavorite(QString itemId, bool favorite);
    // With stampLastPlayed, "LastPlayedDate" is the given time or now, in UTC.
    QCoro::Task<> updateUserData(QString itemId, qint64 positionTicks,
                                 std::optional<Timestamp> lastPlayedDate = std::nullopt,
                                 bool stampLastPlayed = true);

    // Playback.
    QCoro::Task<EmbyPlaybackInfo> getPlaybackInfo(QString itemId);
    nlohmann::ordered_json buildDeviceProfile() const;
    QString getStreamUrl(const QString& itemId,
                         const std::optional<QString>& mediaSourceId = std::nullopt) const;
    QString buildSubtitleStreamUrl(const std::optional<QString>& codec, const QString& itemId,
                                   const QString& mediaSourceId, int streamIndex) const;
    // The delivery URL made absolute; the token is added only on the server's own origin.
    QString getSubtitleUrl(const QString& deliveryUrl) const;
    QString getImageUrl(const QString& itemId, const QString& imageType,
                        std::optional<int> maxWidth = std::nullopt,
                        const std::optional<QString>& tag = std::nullopt) const;

    // Session reports.
    // `positionTicks`: where playback starts, the resume point when it resumes.
    QCoro::Task<> reportPlaybackStart(QString itemId, PlaybackSession session, qint64 positionTicks,
                                      bool paused);
    // Without a session the user data is updated, which holds no paused state.
    QCoro::Task<> reportPlaybackProgress(QString itemId, qint64 positionTicks,
                                         std::optional<PlaybackSession> session, bool paused);
    // Only the stop POST's or the user-data update's failure reaches the caller; a transcoded
    // session's job is released in every case.
    QCoro::Task<> reportPlaybackStopped(QString itemId, std::optional<qint64> positionTicks,
                                        std::optional<PlaybackSession> session);

    // Ends the client's login on the server; cancelled after 5 s ("logout timed out").
    QCoro::Task<> logout();

    // Closes the HTTP client; requests in flight finish, later ones fail.
    void dispose();

private:
    // The one request of every operation: the authorization headers, the send, and the verdict
    // on the path as the operation names it.
    QCoro::Task<HttpResponse> request(QByteArray method, QString path, MediaServerQuery query = {},
                                      std::optional<nlohmann::ordered_json> body = std::nullopt,
                                      std::optional<CancelToken> cancel = std::nullopt);
    void observe(const QString& path, const std::optional<HttpResponse>& response,
                 HttpException* failure) const;
    // A route on the signed-in user's data in its two forms: below /Users/{userId}, and the
    // documented one that names the user in the query.
    struct UserRoute {
        QString legacy;
        QString documented;
    };
    UserRoute userRoute(const QString& legacyRest, const QString& documented) const;
    // The form the route goes out in first, which its answer's messages name.
    const QString& pathOf(const UserRoute& route) const;
    // The documented form where the server has one. A 404 to it is retried once in the older
    // form (a server from before the documented routes), and a success there keeps the client
    // on the older forms; otherwise the documented form's failure reaches the caller.
    QCoro::Task<HttpResponse> userRequest(QByteArray method, UserRoute route,
                                          MediaServerQuery query = {},
                                          std::optional<nlohmann::ordered_json> body = std::nullopt,
                                          std::optional<CancelToken> cancel = std::nullopt);
    QString tokenPair() const;

    EmbyConfig config_;
    std::unique_ptr<HttpClient> http_;
    QString serverBaseUrl_;
    std::optional<SavedLoginObserver> loginObserver_;
    MediaServerClientOptions options_;
    bool legacyUserRoutes_ = false;
};

} // namespace kestro
