/*
 * Turns typed calls into HTTP requests to an Emby server and the JSON answers into records.
 * Methods build a path and a query or body; request adds headers and deadline, sends, and tells
 * the login observer how the server took the saved token. Calls on a user's own data go through
 * userRequest, which chooses between two route forms and remembers in legacyUserRoutes_ when only
 * the older one works. Where an answer's body matters, readAnswer parses it on the read pool, so
 * the reader functions must not touch the client's members. The URL builders send nothing; they
 * only compose text from the configuration.
 */
#include "domain/sources/emby/emby_api_client.h"

#include <QUrl>
#include <algorithm>
#include <type_traits>

#include "core/formatting/iso_date_time.h"
#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "data/models/emby/emby_json.h"
#include "data/models/emby/emby_tick_helper.h"
#include "domain/playback/watch_rules.h"
#include "domain/sources/media_server/auth_header_builder.h"
#include "domain/sources/media_server/item_conversion.h"
#include "domain/sources/media_server/media_server_address.h"
#include "domain/sources/media_server/saved_login.h"
#include "toolkit/async/run_on.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

const QString kEmbyApiClientTag = QStringLiteral("EmbyApiClient");
const QString kSignInPath = QStringLiteral("/Users/AuthenticateByName");
// 64 MiB, or 67,108,864 bytes, given to the HTTP client as the largest answer it accepts.
constexpr qint64 kMaxBodyBytes = 64LL * 1024 * 1024;
// With kMaxEpisodePages this bounds getEpisodes: ten pages of 500 give at most 5,000 episodes if
// the server keeps to the page limit.
constexpr int kEpisodePage = 500;
constexpr int kMaxEpisodePages = 10;
// Sent both in the device profile and beside it in the PlaybackInfo body, so the two places state
// the same limit.
constexpr qint64 kMaxBitrate = 140'000'000;

const QString kImageTypes = QStringLiteral("Primary,Backdrop,Thumb");
const QString kListFields = QStringLiteral("Overview,PrimaryImageAspectRatio,UserData");
const QString kDetailFields =
    QStringLiteral("Overview,Genres,People,CommunityRating,OfficialRating,ProductionYear,"
                   "PremiereDate,RunTimeTicks,UserData");

// Percent-encoding leaves nothing but ASCII, so reading the bytes as Latin-1 loses no character.
// "a&b" becomes "a%26b" and cannot be taken for a second parameter.
QString encoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// "IsVirtualItem" and "IsMissing" false: only items the server holds.
void presentItemsOnly(MediaServerQuery& query) {
    query.emplace_back(QStringLiteral("IsVirtualItem"), QStringLiteral("false"));
    query.emplace_back(QStringLiteral("IsMissing"), QStringLiteral("false"));
}

// Only the values are encoded. Keys go out as written, so a key must already be fit for a URL.
// Pairs keep their order, and a repeated key is sent twice.
QString queryText(const MediaServerQuery& query) {
    QStringList pairs;
    pairs.reserve(static_cast<qsizetype>(query.size()));
    for (const auto& [key, value] : query)
        pairs.append(key + QLatin1Char('=') + encoded(value));
    return pairs.join(QLatin1Char('&'));
}

// An empty body gets an error of its own, since it tells a reader of the log more than a failed
// parse. The path is used for the error text alone.
Json parseBody(const QByteArray& body, const QString& path) {
    if (body.isEmpty())
        throw MediaServerFormatError(QStringLiteral("The answer to ") + path +
                                     QStringLiteral(" is empty"));
    const QString answer = QStringLiteral("The answer to ") + path;
    std::optional<Json> json = parseEmbyJson(body.constBegin(), body.constEnd(), answer);
    if (!json)
        throw MediaServerFormatError(answer + QStringLiteral(" is not JSON"));
    return std::move(*json);
}

// The answer's body read as JSON by `read`, both on the read pool; `read` goes along whole,
// with whatever it carries.
template <typename Read>
auto readAnswer(QCoro::Task<HttpResponse> sending, QString path, Read read)
    -> QCoro::Task<std::invoke_result_t<Read&, const Json&>> {
    // A failed request throws here, so the reader runs only on an answer that was delivered.
    const HttpResponse response = co_await std::move(sending);
    // The lambda owns all it needs: the body shares its bytes with the response, and path and
    // reader are its own. Nothing in it refers back to this coroutine while it runs on another
    // thread.
    auto reading = runOn(mediaServerReadPool(),
                         [body = response.body, path, read = std::move(read)]() mutable {
                             const Json json = parseBody(body, path);
                             return read(json);
                         });
    co_return co_await std::move(reading);
}

// The lenient way to the list: null for anything that is not an object with an "Items" array. The
// pointer leads into the given JSON and is valid only while that lives.
const Json* itemsOf(const Json& json) {
    if (!json.is_object())
        return nullptr;
    const auto found = json.find("Items");
    if (found == json.end() || !found->is_array())
        return nullptr;
    return &*found;
}

// The strict counterpart of itemsOf, for calls where a missing list is an error and must not look
// like an empty library. The record name only labels the error.
const Json& requireItems(const Json& json, const char* record) {
    const EmbyJsonObject o(json, record);
    const Json* items = o.array("Items");
    if (!items)
        throw MediaServerFormatError(QLatin1String(record) + QStringLiteral(": no \"Items\""));
    return *items;
}

// One element that EmbyItem refuses fails the whole list. Search reads its elements one by one for
// that reason and keeps the rest.
std::vector<EmbyItem> readItems(const Json& list) {
    std::vector<EmbyItem> items;
    items.reserve(list.size());
    for (const Json& element : list)
        items.push_back(EmbyItem::fromServer(element));
    return items;
}

EmbyItemsResult readItemsResult(const Json& json) {
    const Json& list = requireItems(json, "EmbyItemsResult");
    EmbyItemsResult result;
    result.items = readItems(list);
    // A total of 0 can mean that the server sent no count, so it does not prove that the list is
    // empty.
    result.totalRecordCount =
        EmbyJsonObject(json, "EmbyItemsResult").integer32("TotalRecordCount").value_or(0);
    return result;
}

std::vector<EmbyItem> readItemList(const Json& json) {
    return readItems(requireItems(json, "EmbyItemsResult"));
}

// The list, or empty for an answer of another shape.
std::vector<EmbyItem> readItemListOrEmpty(const Json& json) {
    // For lists that only support another decision, where a strange answer may count as no
    // history. An element that cannot be read still throws.
    const Json* list = itemsOf(json);
    return list ? readItems(*list) : std::vector<EmbyItem>{};
}

// The fields that the start, progress and stop reports have in common. MediaSourceId is left out
// when unknown and not sent empty.
Json sessionFields(const QString& itemId, const PlaybackSession& session) {
    Json body = Json::object();
    body["ItemId"] = itemId.toStdString();
    body["PlaySessionId"] = session.playSessionId.toStdString();
    if (session.mediaSourceId)
        body["MediaSourceId"] = session.mediaSourceId->toStdString();
    return body;
}

// Maps a codec name to the extension used in a subtitle URL, ignoring case. A missing codec counts
// as srt; "SubRip" gives "srt", "WebVTT" gives "vtt". The caller supplies the extension for the
// PGS names, so that this one can differ while the others stay shared.
QString extensionOf(const std::optional<QString>& codec, const QString& pgs) {
    const QString lower = codec.value_or(QString()).toLower();
    if (lower.isEmpty() || lower == u"subrip" || lower == u"srt")
        return QStringLiteral("srt");
    if (lower == u"webvtt" || lower == u"vtt")
        return QStringLiteral("vtt");
    if (lower == u"pgssub" || lower == u"hdmv_pgs_subtitle")
        return pgs;
    return lower; // "ass", "ssa" and the rest as they are
}

// A request's deadline by what it does: reading is browsing, PlaybackInfo a POST that reads;
// every other POST or DELETE reports.
std::chrono::milliseconds deadlineOf(const MediaServerDeadlines& deadlines,
                                     const QByteArray& method, const QString& path) {
    // Sign-in has to be tested first: it is a POST and would otherwise get the deadline for
    // reports. A POST to "/Items/42/PlaybackInfo" is caught by its ending and gets the browsing
    // deadline.
    if (path == kSignInPath)
        return deadlines.signIn;
    if (method == "GET" || path.endsWith(QLatin1String("/PlaybackInfo")))
        return deadlines.browsing;
    return deadlines.reports;
}

// What a search read brings back from the pool: the items, and what the caller's thread needs for
// its log lines. When shaped is false, itemsType names what stood in place of the list. Otherwise
// received equals the kept and skipped elements together.
struct SearchRead {
    bool shaped = true;
    QString itemsType;
    std::vector<EmbyItem> kept;
    qsizetype received = 0;
    QStringList skipped; // the reader's errors
};

} // namespace

// serverBaseUrl_ is derived from config_, not from the parameter, which has been moved from by
// then. Members are initialised in the order of their declaration, so config_ must stay declared
// before serverBaseUrl_.
EmbyApiClient::EmbyApiClient(EmbyConfig config, std::optional<SavedLoginObserver> loginObserver,
                             MediaServerClientOptions options)
    : config_(std::move(config)), serverBaseUrl_(MediaServerAddress::requestBase(config_.serverUrl)),
      loginObserver_(std::move(loginObserver)), options_(std::move(options)) {
    HttpClientOptions http;
    http.connectTimeout = options_.connectTimeout;
    http.receiveTimeout = options_.receiveTimeout;
    http.maxResponseBytes = kMaxBodyBytes;
    http_ = std::make_unique<HttpClient>(std::move(http));
}

EmbyApiClient::~EmbyApiClient() = default;

// Built anew for each request from config_. The access token may be absent, as before sign-in;
// client and device are named all the same.
HttpHeaders EmbyApiClient::buildAuthHeaders() const {
    HttpHeaders headers;
    headers.set(QStringLiteral("X-Emby-Authorization"),
                mediaBrowserAuthValue(config_.clientName, config_.deviceName, config_.deviceId,
                                      config_.clientVersion, config_.accessToken));
    headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    return headers;
}

QString EmbyApiClient::subtitleFormatSegment(const std::optional<QString>& codec) const {
    return extensionOf(codec, QStringLiteral("sup"));
}

// Judges what an answer says about the saved login and calls the matching observer callback. It
// gets null as failure after a success; after a failure the response may be missing, and then
// there is no status to judge by.
void EmbyApiClient::observe(const QString& path, const std::optional<HttpResponse>& response,
                            HttpException* failure) const {
    if (!loginObserver_)
        return;
    // Credentials never follow a redirect to another origin, so its answer judges no login.
    std::optional<int> status;
    if (response && sameOrigin(response->url, QUrl(serverBaseUrl_)))
        status = response->status;
    // An empty token counts as no saved login, just like an absent one.
    const bool holdsSavedLogin = config_.accessToken && !config_.accessToken->isEmpty();
    switch (savedLoginVerdict(path, holdsSavedLogin, status)) {
    case SavedLoginVerdict::rejected:
        // The caught exception is changed in place, so the rethrow in request carries this cause
        // to the caller. Reading *status relies on savedLoginVerdict answering rejected only when
        // it was given a status.
        if (failure)
            failure->cause = std::make_exception_ptr(MediaServerLoginRejected(*status));
        // Either callback may be unset. The observer hears of the rejection before the caller sees
        // the exception.
        if (loginObserver_->rejected)
            loginObserver_->rejected();
        break;
    case SavedLoginVerdict::accepted:
        if (loginObserver_->accepted)
            loginObserver_->accepted();
        break;
    case SavedLoginVerdict::none:
        break;
    }
}

// The one place where this client sends anything, so headers, deadline, credential flag and login
// check apply to every call. The path is joined to the base address as it stands: it must begin
// with a slash, and ids inside it are not encoded.
QCoro::Task<HttpResponse> EmbyApiClient::request(QByteArray method, QString path,
                                                 MediaServerQuery query,
                                                 std::optional<nlohmann::ordered_json> body,
                                                 std::optional<CancelToken> cancel) {
    HttpRequest request;
    request.method = method;
    QString target = serverBaseUrl_ + path;
    if (!query.empty())
        target += QLatin1Char('?') + queryText(query);
    // The query values are percent-encoded already. fromEncoded takes them as such, so "%26" stays
    // "%26" and is not encoded a second time.
    request.url = QUrl::fromEncoded(target.toUtf8());
    request.cancelToken = std::move(cancel);
    request.deadline = deadlineOf(options_.deadlines, method, path);
    // The password goes only to the server it was typed for.
    request.bodyCarriesCredential = path == kSignInPath;
    if (body)
        request.body = QByteArray::fromStdString(body->dump());
    request.headers = buildAuthHeaders();
    std::optional<HttpResponse> answer;
    try {
        QCoro::Task<HttpResponse> sending = http_->send(std::move(request));
        answer = co_await std::move(sending);
    } catch (HttpException& failure) {
        // Caught by reference and passed on with a plain throw, so what observe writes into the
        // exception is kept. A failure without an answer, such as a lost connection, arrives with
        // an empty response.
        observe(path, failure.response, &failure);
        throw;
    }
    observe(path, answer, nullptr);
    co_return std::move(*answer);
}

// Pairs the two forms of one user route. For user 7 and the library views these are
// "/Users/7/Views" and "/UserViews". The second does not name the user; userRequest adds the id to
// its query.
EmbyApiClient::UserRoute EmbyApiClient::userRoute(const QString& legacyRest,
                                                  const QString& documented) const {
    return {QStringLiteral("/Users/") + config_.userId.value_or(QString()) + legacyRest,
            documented};
}

// The path that error texts will name. Callers fetch it before sending, so if the very same call
// falls back to the older route, a format error still names the documented one.
const QString& EmbyApiClient::pathOf(const UserRoute& route) const {
    return documentsUserRoutes() && !legacyUserRoutes_ ? route.documented : route.legacy;
}

// Sends a user call in the form the server understands. Where the documented routes apply, it
// tries them first and repeats the call in the older form after a 404. If that succeeds, later
// calls go straight to the older form, which saves them the failing request.
QCoro::Task<HttpResponse> EmbyApiClient::userRequest(QByteArray method, UserRoute route,
                                                     MediaServerQuery query,
                                                     std::optional<nlohmann::ordered_json> body,
                                                     std::optional<CancelToken> cancel) {
    if (!documentsUserRoutes() || legacyUserRoutes_) {
        QCoro::Task<HttpResponse> sending =
            request(method, route.legacy, std::move(query), std::move(body), std::move(cancel));
        co_return co_await std::move(sending);
    }
    // The user id is added to a copy. The original query must stay whole, because the older route
    // carries the id in its path and may still be needed below.
    MediaServerQuery documented{{QStringLiteral("userId"), config_.userId.value_or(QString())}};
    documented.insert(documented.end(), query.begin(), query.end());
    std::exception_ptr missing;
    try {
        // Body and cancel token are copied here, not moved, since the second attempt sends them
        // again.
        QCoro::Task<HttpResponse> sending =
            request(method, route.documented, std::move(documented), body, cancel);
        co_return co_await std::move(sending);
    } catch (const HttpException& failure) {
        // Only a 404 hints at a missing route. Any other status, or a failure with no answer at
        // all, goes to the caller without a second attempt.
        if (!failure.response || failure.response->status != 404)
            throw;
        // Kept for later because a catch block may not contain co_await: the second request has to
        // be sent after the block has ended.
        missing = std::current_exception();
    }
    // A 404 also answers an item the server does not hold: only a success of the older form
    // shows that the server lacks the documented routes.
    std::optional<HttpResponse> answer;
    try {
        QCoro::Task<HttpResponse> sending =
            request(method, route.legacy, std::move(query), std::move(body), std::move(cancel));
        answer = co_await std::move(sending);
    } catch (const HttpException&) {
        // When both forms fail, the caller gets the first 404, whatever the second failure was.
        // legacyUserRoutes_ stays unset, so the next call tries the documented route again.
        std::rethrow_exception(missing);
    }
    // No code here clears the flag again. A call already under way on the documented route can
    // still make its own fallback.
    legacyUserRoutes_ = true;
    co_return std::move(*answer);
}

// ---- public information and sign-in ----

QCoro::Task<nlohmann::ordered_json> EmbyApiClient::getServerInfo() {
    const QString path = QStringLiteral("/System/Info/Public");
    QCoro::Task<nlohmann::ordered_json> reading =
        readAnswer(request("GET", path), path, [](const Json& json) {
            return EmbyJsonObject(json, "server information").json();
        });
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<EmbyUser>> EmbyApiClient::getPublicUsers() {
    const QString path = QStringLiteral("/Users/Public");
    QCoro::Task<std::vector<EmbyUser>> reading =
        readAnswer(request("GET", path), path, [](const Json& json) {
            // This answer is a bare array without an "Items" wrapper, so requireItems does not
            // fit. One unreadable user fails the whole call.
            if (!json.is_array())
                throw MediaServerFormatError(QStringLiteral("public users: expected an array, got ") +
                                             jsonTypeName(&json));
            std::vector<EmbyUser> users;
            for (const Json& element : json)
                users.push_back(EmbyUser::fromServer(element));
            return users;
        });
    co_return co_await std::move(reading);
}

// Uses the shared path constant because request and deadlineOf recognise sign-in by comparing with
// it; a path spelled otherwise would lose the sign-in deadline and the credential mark. The result
// is only returned: config_ keeps the token it had, so later requests of this client do not use
// the new one.
QCoro::Task<EmbyAuthResult> EmbyApiClient::authenticateByName(QString userName, QString password) {
    const QString path = kSignInPath;
    Json body = Json::object();
    body["Username"] = userName.toStdString();
    body["Pw"] = password.toStdString();
    QCoro::Task<EmbyAuthResult> reading =
        readAnswer(request("POST", path, {}, std::move(body)), path,
                   [](const Json& json) { return EmbyAuthResult::fromServer(json); });
    co_return co_await std::move(reading);
}

// ---- libraries and browsing ----

QCoro::Task<std::vector<EmbyLibrary>> EmbyApiClient::getLibraries() {
    const UserRoute route = userRoute(QStringLiteral("/Views"), QStringLiteral("/UserViews"));
    const QString path = pathOf(route);
    QCoro::Task<std::vector<EmbyLibrary>> reading =
        readAnswer(userRequest("GET", route), path, [](const Json& json) {
            std::vector<EmbyLibrary> libraries;
            for (const Json& element : requireItems(json, "libraries"))
                libraries.push_back(EmbyLibrary::fromServer(element));
            return libraries;
        });
    co_return co_await std::move(reading);
}

// Fetches one page of 50 items beginning at startIndex; the caller pages on with the total count.
// Movies and series are asked for unless the query names other types.
QCoro::Task<EmbyItemsResult> EmbyApiClient::getLibraryItems(LibraryItemsQuery q) {
    const UserRoute route = userRoute(QStringLiteral("/Items"), QStringLiteral("/Items"));
    const QString path = pathOf(route);
    MediaServerQuery query;
    // Without a library the search starts at the user's root, and Recursive makes it cover all
    // libraries.
    if (q.useLibrary)
        query.emplace_back(QStringLiteral("ParentId"), q.libraryId);
    query.emplace_back(QStringLiteral("StartIndex"), QString::number(q.startIndex));
    query.emplace_back(QStringLiteral("Limit"), QStringLiteral("50"));
    query.emplace_back(QStringLiteral("SortBy"), q.sortBy);
    query.emplace_back(QStringLiteral("SortOrder"), q.sortOrder);
    query.emplace_back(QStringLiteral("Recursive"), QStringLiteral("true"));
    query.emplace_back(QStringLiteral("CollapseBoxSetItems"), QStringLiteral("false"));
    query.emplace_back(QStringLiteral("IncludeItemTypes"),
                       q.itemTypes.value_or(QStringList{QStringLiteral("Movie"),
                                                        QStringLiteral("Series")})
                           .join(QLatin1Char(',')));
    query.emplace_back(QStringLiteral("Fields"), kDetailFields);
    query.emplace_back(QStringLiteral("EnableImageTypes"), kImageTypes);
    presentItemsOnly(query);
    // Each bound is optional and takes in its whole year: 1990 to 1999 becomes 1990-01-01 to
    // 1999-12-31.
    if (q.firstYear)
        query.emplace_back(QStringLiteral("MinPremiereDate"),
                           QString::number(*q.firstYear) + QStringLiteral("-01-01"));
    if (q.lastYear)
        query.emplace_back(QStringLiteral("MaxPremiereDate"),
                           QString::number(*q.lastYear) + QStringLiteral("-12-31"));
    if (q.minCommunityRating)
        query.emplace_back(QStringLiteral("MinCommunityRating"),
                           QString::number(*q.minCommunityRating));
    QCoro::Task<EmbyItemsResult> reading =
        readAnswer(userRequest("GET", route, std::move(query)), path, readItemsResult);
    co_return co_await std::move(reading);
}

// Asks for the direct children of the parent, as Recursive is not set. Only the first 500 are
// requested; a larger totalRecordCount in the result shows that more exist.
QCoro::Task<EmbyItemsResult> EmbyApiClient::getItems(QString parentId) {
    const UserRoute route = userRoute(QStringLiteral("/Items"), QStringLiteral("/Items"));
    const QString path = pathOf(route);
    MediaServerQuery query{
        {QStringLiteral("ParentId"), parentId},
        {QStringLiteral("StartIndex"), QStringLiteral("0")},
        {QStringLiteral("Limit"), QStringLiteral("500")},
        {QStringLiteral("Fields"),
         QStringLiteral("Overview,Genres,People,CommunityRating,OfficialRating,ProductionYear,"
                        "PremiereDate,RunTimeTicks")},
        {QStringLiteral("EnableImageTypes"), kImageTypes}};
    presentItemsOnly(query);
    QCoro::Task<EmbyItemsResult> reading =
        readAnswer(userRequest("GET", route, std::move(query)), path, readItemsResult);
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<EmbyItem>> EmbyApiClient::getRecentlyAdded(int limit,
                                                                   std::optional<QString> libraryId) {
    const UserRoute route =
        userRoute(QStringLiteral("/Items/Latest"), QStringLiteral("/Items/Latest"));
    const QString path = pathOf(route);
    MediaServerQuery query;
    if (libraryId)
        query.emplace_back(QStringLiteral("ParentId"), *libraryId);
    query.emplace_back(QStringLiteral("Limit"), QString::number(limit));
    query.emplace_back(QStringLiteral("Fields"),
                       QStringLiteral("Overview,PrimaryImageAspectRatio,CommunityRating,"
                                      "ProductionYear,UserData"));
    query.emplace_back(QStringLiteral("EnableImageTypes"), kImageTypes);
    presentItemsOnly(query);
    QCoro::Task<std::vector<EmbyItem>> reading =
        readAnswer(userRequest("GET", route, std::move(query)), path, [](const Json& json) {
            // The latest items come as a bare array, unlike the other item lists, which wrap
            // theirs in an object with "Items".
            if (!json.is_array())
                throw MediaServerFormatError(QStringLiteral("latest items: expected an array, got ") +
                                             jsonTypeName(&json));
            return readItems(json);
        });
    co_return co_await std::move(reading);
}

// The two route forms differ in more than the user part here: "/Items/Resume" below the user
// against "/UserItems/Resume". The media type filter keeps audio out of the list.
QCoro::Task<std::vector<EmbyItem>> EmbyApiClient::getContinueWatching(int limit) {
    const UserRoute route =
        userRoute(QStringLiteral("/Items/Resume"), QStringLiteral("/UserItems/Resume"));
    const QString path = pathOf(route);
    MediaServerQuery query{{QStringLiteral("Limit"), QString::number(limit)},
                           {QStringLiteral("Fields"), kListFields},
                           {QStringLiteral("EnableImageTypes"), kImageTypes},
                           {QStringLiteral("MediaTypes"), QStringLiteral("Video")}};
    presentItemsOnly(query);
    QCoro::Task<std::vector<EmbyItem>> reading =
        readAnswer(userRequest("GET", route, std::move(query)), path, readItemList);
    co_return co_await std::move(reading);
}

// This route takes the user in its query in any case, so it has no second form and goes through
// request directly.
QCoro::Task<std::vector<EmbyItem>> EmbyApiClient::getNextUp(CancelToken cancel, int limit) {
    const QString path = QStringLiteral("/Shows/NextUp");
    MediaServerQuery query{{QStringLiteral("UserId"), config_.userId.value_or(QString())},
                           {QStringLiteral("Limit"), QString::number(limit)},
                           {QStringLiteral("Fields"), kListFields},
                           {QStringLiteral("EnableImageTypes"), kImageTypes},
                           {QStringLiteral("Legacynextup"), QStringLiteral("true")},
                           {QStringLiteral("EnableTotalRecordCount"), QStringLiteral("false")}};
    presentItemsOnly(query);
    QCoro::Task<std::vector<EmbyItem>> reading =
        readAnswer(request("GET", path, std::move(query), std::nullopt, cancel), path, readItemList);
    co_return co_await std::move(reading);
}

// Asks for the user data of the 100 episodes played last, with images and total count switched off
// to keep the answer small. An answer without a list counts as no history.
QCoro::Task<std::vector<EmbyItem>> EmbyApiClient::getRecentlyPlayedEpisodes(CancelToken cancel) {
    const UserRoute route = userRoute(QStringLiteral("/Items"), QStringLiteral("/Items"));
    const QString path = pathOf(route);
    MediaServerQuery query{{QStringLiteral("Recursive"), QStringLiteral("true")},
                           {QStringLiteral("IncludeItemTypes"), QStringLiteral("Episode")},
                           {QStringLiteral("SortBy"), QStringLiteral("DatePlayed")},
                           {QStringLiteral("SortOrder"), QStringLiteral("Descending")},
                           {QStringLiteral("Fields"), QStringLiteral("UserData")},
                           {QStringLiteral("EnableImages"), QStringLiteral("false")},
                           {QStringLiteral("Limit"), QStringLiteral("100")},
                           {QStringLiteral("EnableTotalRecordCount"), QStringLiteral("false")}};
    presentItemsOnly(query);
    QCoro::Task<std::vector<EmbyItem>> reading =
        readAnswer(userRequest("GET", route, std::move(query), std::nullopt, cancel), path,
                   readItemListOrEmpty);
    co_return co_await std::move(reading);
}

// A page of 60 favourites from startIndex on. An absent type list means movies, series, episodes
// and box sets; a list that is present but empty is sent as an empty filter.
QCoro::Task<EmbyItemsResult> EmbyApiClient::getFavorites(std::optional<QStringList> itemTypes,
                                                         QString sortBy, QString sortOrder,
                                                         int startIndex) {
    const UserRoute route = userRoute(QStringLiteral("/Items"), QStringLiteral("/Items"));
    const QString path = pathOf(route);
    const QStringList types =
        itemTypes.value_or(QStringList{QStringLiteral("Movie"), QStringLiteral("Series"),
                                       QStringLiteral("Episode"), QStringLiteral("BoxSet")});
    MediaServerQuery query{
        {QStringLiteral("Filters"), QStringLiteral("IsFavorite")},
        {QStringLiteral("Recursive"), QStringLiteral("true")},
        {QStringLiteral("StartIndex"), QString::number(startIndex)},
        {QStringLiteral("Limit"), QStringLiteral("60")},
        {QStringLiteral("SortBy"), sortBy},
        {QStringLiteral("SortOrder"), sortOrder},
        {QStringLiteral("IncludeItemTypes"), types.join(QLatin1Char(','))},
        {QStringLiteral("Fields"),
         QStringLiteral("Overview,Genres,CommunityRating,OfficialRating,ProductionYear,"
                        "PremiereDate,RunTimeTicks,UserData")},
        {QStringLiteral("EnableImageTypes"), kImageTypes}};
    presentItemsOnly(query);
    QCoro::Task<EmbyItemsResult> reading =
        readAnswer(userRequest("GET", route, std::move(query)), path, readItemsResult);
    co_return co_await std::move(reading);
}

// Finds up to 50 items and tolerates bad answers: a wrong shape gives an empty result and an
// unreadable element is left out, each with a log entry. Failed requests and bodies that are not
// JSON still throw.
QCoro::Task<std::vector<EmbyItem>> EmbyApiClient::search(QString text) {
    const UserRoute route = userRoute(QStringLiteral("/Items"), QStringLiteral("/Items"));
    const QString path = pathOf(route);
    MediaServerQuery query{
        {QStringLiteral("SearchTerm"), text},
        {QStringLiteral("Limit"), QStringLiteral("50")},
        {QStringLiteral("IncludeItemTypes"), QStringLiteral("Movie,Series,Episode,Audio")},
        {QStringLiteral("Fields"), kListFields},
        {QStringLiteral("EnableImageTypes"), kImageTypes},
        {QStringLiteral("Recursive"), QStringLiteral("true")}};
    presentItemsOnly(query);
    QCoro::Task<SearchRead> reading =
        readAnswer(userRequest("GET", route, std::move(query)), path, [](const Json& json) {
            SearchRead read;
            const Json* list = itemsOf(json);
            if (!list) {
                read.shaped = false;
                // Stays null when the answer is no object or has no "Items", so the log can tell a
                // missing list from one of the wrong type.
                const Json* items = nullptr;
                if (json.is_object()) {
                    const auto found = json.find("Items");
                    if (found != json.end())
                        items = &*found;
                }
                read.itemsType = jsonTypeName(items);
                return read;
            }
            read.received = static_cast<qsizetype>(list->size());
            for (const Json& element : *list) {
                // Only the reader's format error is caught. Any other exception ends the search.
                try {
                    read.kept.push_back(EmbyItem::fromServer(element));
                } catch (const MediaServerFormatError& refused) {
                    read.skipped.append(refused.message());
                }
            }
            return read;
        });
    SearchRead read = co_await std::move(reading);
    // The log is written here, on the caller's thread, not on the read pool.
    const QString prefix = QStringLiteral("search(\"") + text + QStringLiteral("\")");
    if (!read.shaped) {
        fileLog().warning(kEmbyApiClientTag,
                          prefix + QStringLiteral(": unexpected response shape, Items=") +
                              read.itemsType);
        co_return std::vector<EmbyItem>{};
    }
    for (const QString& error : read.skipped)
        fileLog().error(kEmbyApiClientTag, prefix + QStringLiteral(": skipped unparseable item"),
                        error);
    // Collects each type once, in the order of first appearance. With two of 50 elements skipped
    // the log line ends like "-> 48/50 items, types=Movie,Series".
    QStringList types;
    for (const EmbyItem& item : read.kept) {
        const QString name = toWire(item.type);
        if (!types.contains(name))
            types.append(name);
    }
    fileLog().info(kEmbyApiClientTag,
                   prefix + QStringLiteral(" -> ") + QString::number(read.kept.size()) +
                       QLatin1Char('/') + QString::number(read.received) +
                       QStringLiteral(" items, types=") + types.join(QLatin1Char(',')));
    co_return std::move(read.kept);
}

// The only item query here that asks for chapters. stoppedFieldsKeepingResume relies on it too,
// for the stored position and the running time, so UserData and RunTimeTicks must stay among the
// fields.
QCoro::Task<EmbyItem> EmbyApiClient::getItemDetails(QString itemId) {
    const UserRoute route =
        userRoute(QStringLiteral("/Items/") + itemId, QStringLiteral("/Items/") + itemId);
    const QString path = pathOf(route);
    MediaServerQuery query{
        {QStringLiteral("Fields"),
         QStringLiteral("Overview,Genres,People,CommunityRating,OfficialRating,ProductionYear,"
                        "PremiereDate,RunTimeTicks,Chapters,UserData")}};
    QCoro::Task<EmbyItem> reading =
        readAnswer(userRequest("GET", route, std::move(query)), path,
                   [](const Json& json) { return EmbyItem::fromServer(json); });
    co_return co_await std::move(reading);
}

// ---- series ----

QCoro::Task<std::vector<EmbyItem>> EmbyApiClient::getSeasons(QString seriesId) {
    const QString path = QStringLiteral("/Shows/") + seriesId + QStringLiteral("/Seasons");
    MediaServerQuery query{
        {QStringLiteral("UserId"), config_.userId.value_or(QString())},
        {QStringLiteral("Fields"),
         QStringLiteral("Overview,PrimaryImageAspectRatio,UserData,ChildCount")}};
    presentItemsOnly(query);
    QCoro::Task<std::vector<EmbyItem>> reading =
        readAnswer(request("GET", path, std::move(query)), path, [](const Json& json) {
            // Two lists are filled in one pass, since it is known only at the end whether any
            // season reported episodes. Child counts of 0, 8 and none return the second and third
            // season; if all are 0, all seasons are returned.
            std::vector<EmbyItem> all;
            std::vector<EmbyItem> withEpisodes;
            for (const Json& element : requireItems(json, "seasons")) {
                EmbyItem season = EmbyItem::fromServer(element);
                const std::optional<double> children =
                    EmbyJsonObject(element, "season").number("ChildCount");
                // A season without a count is kept: not knowing is not the same as empty. The copy
                // comes before the move into the other list, which empties the season.
                if (!children || static_cast<qint64>(*children) != 0)
                    withEpisodes.push_back(season);
                all.push_back(std::move(season));
            }
            // A server that counts no episode anywhere still has its seasons.
            return withEpisodes.empty() ? all : withEpisodes;
        });
    co_return co_await std::move(reading);
}

// Fetches the episodes of a series, or of one season, page after page. 1,200 episodes take
// requests for 500, 500 and 200, and the short third page ends the loop. If a page fails, the
// exception ends the call and the pages read before it are not returned.
QCoro::Task<std::vector<EmbyItem>> EmbyApiClient::getEpisodes(QString seriesId,
                                                              std::optional<QString> seasonId) {
    const QString path = QStringLiteral("/Shows/") + seriesId + QStringLiteral("/Episodes");
    // The list travels with each page's read and is extended on the pool: moving 5,000 records
    // into place on the UI thread would hold its loop for milliseconds.
    struct Page {
        bool shaped = false;
        std::size_t received = 0;
        std::optional<qint64> total;
        std::vector<EmbyItem> episodes;
    };
    std::vector<EmbyItem> episodes;
    for (int page = 0; page < kMaxEpisodePages; ++page) {
        MediaServerQuery query{{QStringLiteral("UserId"), config_.userId.value_or(QString())}};
        if (seasonId)
            query.emplace_back(QStringLiteral("SeasonId"), *seasonId);
        query.emplace_back(QStringLiteral("Fields"),
                           QStringLiteral("Overview,PrimaryImageAspectRatio,RunTimeTicks,UserData"));
        query.emplace_back(QStringLiteral("StartIndex"), QString::number(page * kEpisodePage));
        query.emplace_back(QStringLiteral("Limit"), QString::number(kEpisodePage));
        presentItemsOnly(query);
        QCoro::Task<Page> reading = readAnswer(
            request("GET", path, std::move(query)), path,
            [page, earlier = std::move(episodes)](const Json& json) mutable {
                Page read;
                // Taken over before the shape is checked, so that every way out of the reader
                // hands the earlier pages back. Otherwise one odd answer would lose the whole
                // list.
                read.episodes = std::move(earlier);
                const Json* list = itemsOf(json);
                if (!list)
                    return read;
                read.shaped = true;
                read.received = list->size();
                // The count is optional and used only if it is a whole number. For reserving it is
                // held between 0 and 5,000, so an announced 12,000 or -1 cannot ask for absurd
                // memory.
                const auto total = json.find("TotalRecordCount");
                if (total != json.end() && total->is_number_integer())
                    read.total = total->get<qint64>();
                // Room for every page the count announces, so the pages are moved in once.
                if (page == 0 && read.total)
                    read.episodes.reserve(static_cast<std::size_t>(std::clamp<qint64>(
                        *read.total, 0, qint64{kMaxEpisodePages} * kEpisodePage)));
                std::vector<EmbyItem> items = readItems(*list);
                read.episodes.insert(read.episodes.end(), std::make_move_iterator(items.begin()),
                                     std::make_move_iterator(items.end()));
                return read;
            });
        Page read = co_await std::move(reading);
        // The list was moved into the reader and is empty until this line puts it back; the next
        // page and the count check below need it.
        episodes = std::move(read.episodes);
        // An unexpected shape or a page that is not full means that nothing follows.
        if (!read.shaped || read.received < static_cast<std::size_t>(kEpisodePage))
            break;
        // Saves a request when the total is an exact multiple of the page size: with 1,000
        // episodes the loop ends after the second page. Without a count a third, empty page would
        // end it.
        if (read.total && static_cast<qint64>(episodes.size()) >= *read.total)
            break;
    }
    co_return episodes;
}

// The ten episodes of one series played last, latest first, with their user data. As in
// getRecentlyPlayedEpisodes, an answer without a list gives an empty result.
QCoro::Task<std::vector<EmbyItem>> EmbyApiClient::getEpisodesByRecency(QString seriesId) {
    const UserRoute route = userRoute(QStringLiteral("/Items"), QStringLiteral("/Items"));
    const QString path = pathOf(route);
    MediaServerQuery query{{QStringLiteral("ParentId"), seriesId},
                           {QStringLiteral("Recursive"), QStringLiteral("true")},
                           {QStringLiteral("IncludeItemTypes"), QStringLiteral("Episode")},
                           {QStringLiteral("SortBy"), QStringLiteral("DatePlayed")},
                           {QStringLiteral("SortOrder"), QStringLiteral("Descending")},
                           {QStringLiteral("Fields"), QStringLiteral("UserData")},
                           {QStringLiteral("Limit"), QStringLiteral("10")}};
    presentItemsOnly(query);
    QCoro::Task<std::vector<EmbyItem>> reading =
        readAnswer(userRequest("GET", route, std::move(query)), path, readItemListOrEmpty);
    co_return co_await std::move(reading);
}

// ---- user data ----

QCoro::Task<> EmbyApiClient::markPlayed(QString itemId) {
    // Returning normally means that the request succeeded; the body of the answer is not read. A
    // failure reaches the caller as an exception.
    QCoro::Task<HttpResponse> sending =
        userRequest("POST", userRoute(QStringLiteral("/PlayedItems/") + itemId,
                                      QStringLiteral("/UserPlayedItems/") + itemId));
    co_await std::move(sending);
}

QCoro::Task<> EmbyApiClient::markUnplayed(QString itemId) {
    // The same routes as markPlayed, with DELETE taking the mark away.
    QCoro::Task<HttpResponse> sending =
        userRequest("DELETE", userRoute(QStringLiteral("/PlayedItems/") + itemId,
                                        QStringLiteral("/UserPlayedItems/") + itemId));
    co_await std::move(sending);
}

QCoro::Task<> EmbyApiClient::setFavorite(QString itemId, bool favorite) {
    // One route serves both directions, and only the method differs: POST sets the favourite,
    // DELETE removes it.
    QCoro::Task<HttpResponse> sending =
        userRequest(favorite ? QByteArray("POST") : QByteArray("DELETE"),
                    userRoute(QStringLiteral("/FavoriteItems/") + itemId,
                              QStringLiteral("/UserFavoriteItems/") + itemId));
    co_await std::move(sending);
}

QCoro::Task<> EmbyApiClient::updateUserData(QString itemId, qint64 positionTicks,
                                            std::optional<Timestamp> lastPlayedDate,
                                            bool stampLastPlayed) {
    Json body = Json::object();
    body["PlaybackPositionTicks"] = positionTicks;
    // Without the stamp the date is left out of the body altogether. With it, a missing date means
    // now, and the time is converted to UTC before it is formatted.
    if (stampLastPlayed) {
        const Timestamp at = lastPlayedDate.value_or(Clock::instance().now());
        body["LastPlayedDate"] = formatIsoDateTime(at.toUtc()).toStdString();
    }
    QCoro::Task<HttpResponse> sending =
        userRequest("POST",
                    userRoute(QStringLiteral("/Items/") + itemId + QStringLiteral("/UserData"),
                              QStringLiteral("/UserItems/") + itemId + QStringLiteral("/UserData")),
                    {}, std::move(body));
    co_await std::move(sending);
}

// ---- playback ----

nlohmann::ordered_json EmbyApiClient::buildDeviceProfile() const {
    // Tells the server what this player can take. The direct play entries name just a type, no
    // container or codec, and the empty lists offer no transcoding target and set no further
    // limits.
    Json profile = Json::object();
    profile["Name"] = config_.clientName.toStdString();
    profile["MaxStreamingBitrate"] = kMaxBitrate;
    profile["MaxStaticBitrate"] = kMaxBitrate;
    profile["DirectPlayProfiles"] = Json::array({Json{{"Type", "Video"}}, Json{{"Type", "Audio"}}});
    profile["TranscodingProfiles"] = Json::array();
    profile["ContainerProfiles"] = Json::array();
    profile["CodecProfiles"] = Json::array();
    Json subtitles = Json::array();
    // Formats listed as External may be delivered as a separate subtitle stream; those listed as
    // Embed are expected to stay inside the media file.
    for (const char* format : {"srt", "subrip", "ass", "ssa", "vtt", "sub", "idx"})
        subtitles.push_back(Json{{"Format", format}, {"Method", "External"}});
    for (const char* format : {"pgssub", "dvdsub", "dvbsub"})
        subtitles.push_back(Json{{"Format", format}, {"Method", "Embed"}});
    profile["SubtitleProfiles"] = std::move(subtitles);
    return profile;
}

// A POST that changes its deadline by its path: deadlineOf looks for the "/PlaybackInfo" ending.
// The user id goes into the body, so there is no second route form.
QCoro::Task<EmbyPlaybackInfo> EmbyApiClient::getPlaybackInfo(QString itemId) {
    const QString path = QStringLiteral("/Items/") + itemId + QStringLiteral("/PlaybackInfo");
    Json body = Json::object();
    body["UserId"] = config_.userId.value_or(QString()).toStdString();
    body["StartTimeTicks"] = 0;
    body["IsPlayback"] = true;
    body["AutoOpenLiveStream"] = true;
    body["MaxStreamingBitrate"] = kMaxBitrate;
    body["DeviceProfile"] = buildDeviceProfile();
    QCoro::Task<EmbyPlaybackInfo> reading =
        readAnswer(request("POST", path, {}, std::move(body)), path,
                   [](const Json& json) { return EmbyPlaybackInfo::fromServer(json); });
    co_return co_await std::move(reading);
}

// The token as a query parameter, for URLs that are opened without this client's headers. Without
// a token the value is empty, which is why both subtitle methods test for one before they call
// this.
QString EmbyApiClient::tokenPair() const {
    return tokenParameterName() + QLatin1Char('=') +
           encoded(config_.accessToken.value_or(QString()));
}

// The URL holds the access token and so is a credential itself. The media source is named only
// when known; Static=true asks for the file as it is.
QString EmbyApiClient::getStreamUrl(const QString& itemId,
                                    const std::optional<QString>& mediaSourceId) const {
    QString url = serverBaseUrl_ + QStringLiteral("/Videos/") + itemId +
                  QStringLiteral("/stream?Static=true&") + tokenPair();
    if (mediaSourceId)
        url += QStringLiteral("&MediaSourceId=") + encoded(*mediaSourceId);
    return url;
}

// For item 5, source "ms1", stream 2 and codec "subrip" the path is
// "/Videos/5/ms1/Subtitles/2/0/Stream.srt". The 0 is the start position, so the subtitles are
// asked for from the beginning.
QString EmbyApiClient::buildSubtitleStreamUrl(const std::optional<QString>& codec,
                                              const QString& itemId, const QString& mediaSourceId,
                                              int streamIndex) const {
    QString url = serverBaseUrl_ + QStringLiteral("/Videos/") + itemId + QLatin1Char('/') +
                  mediaSourceId + QStringLiteral("/Subtitles/") + QString::number(streamIndex) +
                  QStringLiteral("/0/Stream.") + subtitleFormatSegment(codec);
    if (config_.accessToken && !config_.accessToken->isEmpty())
        url += QLatin1Char('?') + tokenPair();
    return url;
}

QString EmbyApiClient::getSubtitleUrl(const QString& deliveryUrl) const {
    QString url = deliveryUrl;
    const QString lower = url.toLower();
    // A relative address is joined to the server's base with exactly one slash added if it has
    // none. This must come first, because the origin check below needs a full URL.
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        url = serverBaseUrl_ + (url.startsWith(u'/') ? QString() : QStringLiteral("/")) + url;
    if (!config_.accessToken || config_.accessToken->isEmpty())
        return url;
    // Looks for a token the server has already put in, under either spelling and in any case, so
    // that the URL does not carry two.
    const QString lowered = url.toLower();
    if (lowered.contains(QLatin1String("api_key=")) || lowered.contains(QLatin1String("apikey=")))
        return url;
    // The token goes only to the server it belongs to; another host's URL goes out as sent.
    if (!sameOrigin(QUrl(url), QUrl(serverBaseUrl_)))
        return url;
    return url + (url.contains(u'?') ? QLatin1Char('&') : QLatin1Char('?')) + tokenPair();
}

// Width and tag are optional, and the question mark appears only if one of them is given:
// "?MaxWidth=300&tag=ab" with both. Unlike the stream URL, this one carries no token.
QString EmbyApiClient::getImageUrl(const QString& itemId, const QString& imageType,
                                   std::optional<int> maxWidth,
                                   const std::optional<QString>& tag) const {
    QString url = serverBaseUrl_ + QStringLiteral("/Items/") + itemId + QStringLiteral("/Images/") +
                  imageType;
    QStringList options;
    if (maxWidth)
        options.append(QStringLiteral("MaxWidth=") + QString::number(*maxWidth));
    if (tag)
        options.append(QStringLiteral("tag=") + *tag);
    if (!options.isEmpty())
        url += QLatin1Char('?') + options.join(QLatin1Char('&'));
    return url;
}

// ---- session reports ----

QCoro::Task<> EmbyApiClient::reportPlaybackStart(QString itemId, PlaybackSession session,
                                                 qint64 positionTicks, bool paused) {
    // Opens the session on the server. The play session id in these fields is what ties the later
    // progress and stop reports to it.
    Json body = sessionFields(itemId, session);
    body["PositionTicks"] = positionTicks;
    body["PlayMethod"] = session.playMethod.toStdString();
    body["CanSeek"] = true;
    body["IsPaused"] = paused;
    QCoro::Task<HttpResponse> sending =
        request("POST", QStringLiteral("/Sessions/Playing"), {}, std::move(body));
    co_await std::move(sending);
}

QCoro::Task<> EmbyApiClient::reportPlaybackProgress(QString itemId, qint64 positionTicks,
                                                    std::optional<PlaybackSession> session,
                                                    bool paused) {
    // Without a session there is nothing to report against, so the position is stored directly in
    // the item's user data.
    if (!session) {
        QCoro::Task<> updating = updateUserData(itemId, positionTicks);
        co_await std::move(updating);
        co_return;
    }
    Json body = sessionFields(itemId, *session);
    body["PositionTicks"] = positionTicks;
    body["PlayMethod"] = session->playMethod.toStdString();
    body["IsPaused"] = paused;
    body["CanSeek"] = true;
    body["EventName"] = "timeupdate";
    QCoro::Task<HttpResponse> sending =
        request("POST", QStringLiteral("/Sessions/Playing/Progress"), {}, std::move(body));
    co_await std::move(sending);
}

// Finds the position to send when the player stopped without knowing its own, so that the report
// does not overwrite the stored resume point. No value means that no stop report should go out. A
// stored position worth saving is sent back unchanged, and 0 is sent only for an item neither
// started nor played.
QCoro::Task<std::optional<nlohmann::ordered_json>>
EmbyApiClient::stoppedFieldsKeepingResume(QString itemId) {
    QCoro::Task<EmbyItem> fetching = getItemDetails(itemId);
    const EmbyItem item = co_await std::move(fetching);
    if (!item.userData)
        co_return std::nullopt;
    const qint64 stored = item.userData->playbackPositionTicks;
    if (stored == 0) {
        // A played item with position 0 gets no report: none is known that would leave its state
        // as it is.
        if (item.userData->played)
            co_return std::nullopt;
        co_return Json{{"PositionTicks", 0}};
    }
    // The same rule that decides about saving positions elsewhere is applied to the stored one. A
    // position it turns down, or one that cannot be converted, leads to no report.
    const auto position = EmbyTickHelper::ticksToDuration(stored);
    if (position && isWorthSaving(*position, EmbyTickHelper::ticksToDuration(item.runTimeTicks)))
        co_return Json{{"PositionTicks", stored}};
    co_return std::nullopt;
}

// Ends playback in up to two steps: the stop report, then the release of a transcoding job. The
// second runs whether the first succeeded, failed or was left out, and only a failure of the first
// reaches the caller.
QCoro::Task<> EmbyApiClient::reportPlaybackStopped(QString itemId,
                                                   std::optional<qint64> positionTicks,
                                                   std::optional<PlaybackSession> session) {
    // With no session a known position is stored as user data; with neither, nothing is sent.
    if (!session) {
        if (positionTicks) {
            QCoro::Task<> updating = updateUserData(itemId, *positionTicks);
            co_await std::move(updating);
        }
        co_return;
    }
    std::optional<Json> extra;
    if (positionTicks) {
        extra = Json{{"PositionTicks", *positionTicks}};
    } else {
        // A failed lookup is no failure of the stop. It is logged and extra stays empty, so the
        // report is left out while the release below still takes place.
        try {
            QCoro::Task<std::optional<Json>> keeping = stoppedFieldsKeepingResume(itemId);
            extra = co_await std::move(keeping);
        } catch (...) {
            debugConsole(QStringLiteral("[EmbyApiClient] stop without a position: ") +
                         describeException(std::current_exception()));
        }
        if (!extra) {
            debugConsole(QStringLiteral("[EmbyApiClient] stop without a position: none sent for ") +
                         itemId + QStringLiteral(", none is known to keep its resume point"));
        }
    }
    std::exception_ptr stopFailure;
    if (extra) {
        Json body = sessionFields(itemId, *session);
        // The position joins the session fields; a key present in both would take the value from
        // extra.
        for (const auto& [key, value] : extra->items())
            body[key] = value;
        try {
            QCoro::Task<HttpResponse> sending =
                request("POST", QStringLiteral("/Sessions/Playing/Stopped"), {}, std::move(body));
            co_await std::move(sending);
        } catch (...) {
            // Held back so that the transcoding job is released first. Throwing here would skip
            // that step.
            stopFailure = std::current_exception();
        }
    }
    // A transcoding job outlives its session on the server unless it is released.
    if (session->playMethod == QLatin1String("Transcode")) {
        // A failure of the release is only logged. It must not hide the stop failure that may be
        // waiting to be thrown.
        try {
            QCoro::Task<HttpResponse> releasing =
                request("DELETE", QStringLiteral("/Videos/ActiveEncodings"),
                        {{QStringLiteral("DeviceId"), config_.deviceId},
                         {QStringLiteral("PlaySessionId"), session->playSessionId}});
            co_await std::move(releasing);
        } catch (...) {
            debugConsole(QStringLiteral("[EmbyApiClient] ActiveEncodings cleanup failed: ") +
                         describeException(std::current_exception()));
        }
    }
    if (stopFailure)
        std::rethrow_exception(stopFailure);
}

// ---- logout and disposal ----

QCoro::Task<> EmbyApiClient::logout() {
    // The timer's callback and the request each get a copy of this token, and cancelling through
    // one has to reach the other. The timer handle must stay a local variable although nothing
    // reads it; its lifetime keeps the timeout running while the request is awaited.
    const CancelToken cancel;
    // Dropping the handle when the request ends stops the timer.
    const std::shared_ptr<void> budget = orQtTimers(options_.timers)(
        std::chrono::milliseconds(5000), [cancel] { cancel.cancel(QStringLiteral("logout timed out")); });
    QCoro::Task<HttpResponse> sending =
        request("POST", QStringLiteral("/Sessions/Logout"), {}, std::nullopt, cancel);
    co_await std::move(sending);
}

// Closes the HTTP client but does not free it: http_ still points to it until the destructor runs.
void EmbyApiClient::dispose() {
    http_->close(false);
}

} // namespace kestro
