#include "domain/danmaku/danmaku_api_client.h"

#include <QUrl>
#include <nlohmann/json.hpp>

#include "core/network/http_client.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

using DanmakuJson = nlohmann::ordered_json;

DanmakuJson danmakuBody(const QByteArray& body) {
    DanmakuJson parsed = DanmakuJson::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded())
        throw DanmakuApiError(QStringLiteral("The comment server's answer is not JSON"));
    if (!parsed.is_object())
        throw DanmakuApiError(QStringLiteral("The comment server's answer is not a JSON object"));
    return parsed;
}

// A member that is absent or null reads as nothing.
const DanmakuJson* danmakuMember(const DanmakuJson& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

QString danmakuText(const DanmakuJson& object, const char* key, const QString& absent = {}) {
    const DanmakuJson* value = danmakuMember(object, key);
    if (!value)
        return absent;
    if (!value->is_string())
        throw DanmakuApiError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    return QString::fromStdString(value->get_ref<const std::string&>());
}

qint64 danmakuInteger(const DanmakuJson& object, const char* key) {
    const DanmakuJson* value = danmakuMember(object, key);
    if (!value || !value->is_number_integer())
        throw DanmakuApiError(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)));
    return value->get<qint64>();
}

// An array member; absent or null reads as empty.
const DanmakuJson& danmakuArray(const DanmakuJson& object, const char* key) {
    static const DanmakuJson none = DanmakuJson::array();
    const DanmakuJson* value = danmakuMember(object, key);
    if (!value)
        return none;
    if (!value->is_array())
        throw DanmakuApiError(QStringLiteral("\"%1\" is not an array").arg(QLatin1String(key)));
    return *value;
}

const DanmakuJson& danmakuObject(const DanmakuJson& element) {
    if (!element.is_object())
        throw DanmakuApiError(QStringLiteral("An element is not a JSON object"));
    return element;
}

// "success" must be true; otherwise the server's own message, or `fallback`.
void requireDanmakuSuccess(const DanmakuJson& answer, const QString& fallback) {
    const auto success = answer.find("success");
    if (success != answer.end() && success->is_boolean() && success->get<bool>())
        return;
    const DanmakuJson* message = danmakuMember(answer, "errorMessage");
    if (message && message->is_string())
        throw DanmakuApiError(QString::fromStdString(message->get<std::string>()));
    throw DanmakuApiError(fallback);
}

} // namespace

std::vector<DanmakuComment> parseDanmakuComments(const QByteArray& body, const QString& serverId) {
    const DanmakuJson answer = danmakuBody(body);
    const DanmakuJson& elements = danmakuArray(answer, "comments");
    std::vector<DanmakuComment> comments;
    comments.reserve(elements.size());
    const QString noAttributes = QStringLiteral("0,1,16777215,0");
    for (const DanmakuJson& element : elements) {
        const DanmakuJson& object = danmakuObject(element);
        const QString m = danmakuText(object, "m");
        if (m.isEmpty())
            continue;
        comments.push_back(
            DanmakuComment::fromDandanPlay(danmakuText(object, "p", noAttributes), m, serverId));
    }
    return comments;
}

namespace {

std::vector<DanmakuSearchAnime> parseSearch(const QByteArray& body) {
    const DanmakuJson answer = danmakuBody(body);
    requireDanmakuSuccess(answer, QStringLiteral("Search failed"));
    std::vector<DanmakuSearchAnime> found;
    for (const DanmakuJson& element : danmakuArray(answer, "animes")) {
        const DanmakuJson& object = danmakuObject(element);
        DanmakuSearchAnime anime;
        anime.animeId = danmakuInteger(object, "animeId");
        anime.animeTitle = danmakuText(object, "animeTitle");
        anime.type = danmakuText(object, "type");
        anime.typeDescription = danmakuText(object, "typeDescription");
        for (const DanmakuJson& episodeElement : danmakuArray(object, "episodes")) {
            const DanmakuJson& episode = danmakuObject(episodeElement);
            anime.episodes.push_back(DanmakuSearchEpisode{danmakuInteger(episode, "episodeId"),
                                                          danmakuText(episode, "episodeTitle")});
        }
        found.push_back(std::move(anime));
    }
    return found;
}

std::vector<DanmakuMatchResult> parseMatches(const QByteArray& body) {
    const DanmakuJson answer = danmakuBody(body);
    requireDanmakuSuccess(answer, QStringLiteral("Match failed"));
    std::vector<DanmakuMatchResult> matches;
    for (const DanmakuJson& element : danmakuArray(answer, "matches")) {
        const DanmakuJson& object = danmakuObject(element);
        matches.push_back(DanmakuMatchResult{danmakuInteger(object, "episodeId"),
                                             danmakuText(object, "animeTitle"),
                                             danmakuText(object, "episodeTitle")});
    }
    return matches;
}

bool presentHeaderText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

QThreadPool& danmakuParsing() {
    return threadPool(QStringLiteral("DanmakuParse"), 2);
}

QString danmakuCacheText(const std::vector<DanmakuComment>& comments) {
    DanmakuJson array = DanmakuJson::array();
    for (const DanmakuComment& comment : comments) {
        DanmakuJson element = DanmakuJson::object();
        element["time"] = comment.time;
        element["mode"] = comment.mode;
        element["color"] = comment.color;
        element["content"] = comment.content.toStdString();
        array.push_back(std::move(element));
    }
    return QString::fromStdString(array.dump(-1, ' ', false, DanmakuJson::error_handler_t::replace));
}

std::vector<DanmakuComment> readDanmakuCache(const QString& text, const QString& serverId) {
    const std::string utf8 = text.toStdString();
    const DanmakuJson parsed = DanmakuJson::parse(utf8, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        throw DanmakuApiError(QStringLiteral("The cached comments are not a JSON array"));
    std::vector<DanmakuComment> comments;
    comments.reserve(parsed.size());
    for (const DanmakuJson& element : parsed) {
        const DanmakuJson& object = danmakuObject(element);
        const auto time = object.find("time");
        if (time == object.end() || !time->is_number())
            throw DanmakuApiError(QStringLiteral("A cached comment has no time"));
        DanmakuComment comment;
        comment.time = time->get<double>();
        if (const DanmakuJson* mode = danmakuMember(object, "mode")) {
            if (!mode->is_number_integer())
                throw DanmakuApiError(QStringLiteral("A cached comment's mode is no integer"));
            comment.mode = mode->get<int>();
        }
        if (const DanmakuJson* color = danmakuMember(object, "color")) {
            if (!color->is_number_integer())
                throw DanmakuApiError(QStringLiteral("A cached comment's colour is no integer"));
            comment.color = color->get<int>();
        }
        comment.content = danmakuText(object, "content");
        comment.serverId = serverId;
        comments.push_back(std::move(comment));
    }
    return comments;
}

DanmakuApiClient::DanmakuApiClient(QString baseUrl, std::optional<QString> headerName,
                                   std::optional<QString> headerValue)
    : baseUrl_(std::move(baseUrl)), headerName_(std::move(headerName)),
      headerValue_(std::move(headerValue)) {
    HttpClientOptions options;
    options.connectTimeout = kConnectTimeout;
    options.receiveTimeout = kReceiveTimeout;
    options.maxResponseBytes = maxResponseBytes;
    options.defaultHeaders.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    options.defaultHeaders.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    if (presentHeaderText(headerName_) && presentHeaderText(headerValue_))
        options.defaultHeaders.set(*headerName_, *headerValue_);
    http_ = std::make_unique<HttpClient>(std::move(options));
}

DanmakuApiClient::~DanmakuApiClient() {
    dispose();
}

void DanmakuApiClient::dispose() {
    if (http_ && !http_->isClosed())
        http_->close(true);
}

QUrl DanmakuApiClient::urlFor(const QString& path,
                              const std::vector<std::pair<QString, QString>>& query) const {
    QString text = baseUrl_;
    if (text.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        text.chop(1);
    text += path;
    QString separator = QStringLiteral("?");
    for (const auto& [name, value] : query) {
        // Every reserved character is encoded, "+" among them, which servers read as a blank.
        text += separator + QString::fromLatin1(QUrl::toPercentEncoding(name)) +
                QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
        separator = QStringLiteral("&");
    }
    return QUrl(text, QUrl::StrictMode);
}

QCoro::Task<QByteArray> DanmakuApiClient::fetch(QByteArray method, QUrl url, QByteArray body) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    // The token is dropped when a redirect leaves the server's origin.
    if (presentHeaderText(headerName_))
        request.secretHeaders = QStringList{*headerName_};
    QCoro::Task<HttpResponse> sending = http_->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    co_return response.body;
}

QCoro::Task<std::vector<DanmakuComment>> DanmakuApiClient::getComments(qint64 episodeId,
                                                                       QString serverId) {
    const QUrl url = urlFor(QStringLiteral("/comment/") + QString::number(episodeId),
                            {{QStringLiteral("withRelated"), QStringLiteral("true")}});
    QCoro::Task<QByteArray> fetching = fetch("GET", url, {});
    const QByteArray body = co_await std::move(fetching);
    auto parse = [body, serverId] { return parseDanmakuComments(body, serverId); };
    QCoro::Task<std::vector<DanmakuComment>> parsing = runOn(danmakuParsing(), std::move(parse));
    co_return co_await std::move(parsing);
}

QCoro::Task<std::vector<DanmakuSearchAnime>> DanmakuApiClient::searchAnime(QString keyword) {
    const QUrl url = urlFor(QStringLiteral("/search/episodes"), {{QStringLiteral("anime"), keyword}});
    QCoro::Task<QByteArray> fetching = fetch("GET", url, {});
    const QByteArray body = co_await std::move(fetching);
    auto parse = [body] { return parseSearch(body); };
    QCoro::Task<std::vector<DanmakuSearchAnime>> parsing = runOn(danmakuParsing(), std::move(parse));
    co_return co_await std::move(parsing);
}

QCoro::Task<std::vector<DanmakuMatchResult>>
DanmakuApiClient::matchFile(QString fileName, std::optional<qint64> videoDuration) {
    DanmakuJson request = DanmakuJson::object();
    request["fileName"] = fileName.toStdString();
    if (videoDuration)
        request["videoDuration"] = *videoDuration;
    const QByteArray sent = QByteArray::fromStdString(
        request.dump(-1, ' ', false, DanmakuJson::error_handler_t::replace));
    QCoro::Task<QByteArray> fetching = fetch("POST", urlFor(QStringLiteral("/match"), {}), sent);
    const QByteArray body = co_await std::move(fetching);
    auto parse = [body] { return parseMatches(body); };
    QCoro::Task<std::vector<DanmakuMatchResult>> parsing = runOn(danmakuParsing(), std::move(parse));
    co_return co_await std::move(parsing);
}

} // namespace kestro
