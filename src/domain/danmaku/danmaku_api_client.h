#pragma once

#include <QCoroTask>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/danmaku/danmaku_comment.h"
#include "domain/danmaku/danmaku_search_records.h"
#include "toolkit/kestro_error.h"

namespace kestro {

class HttpClient;

// A comment server answered a search or match with a failure, or with a body that does not
// have the documented shape.
class DanmakuApiError : public KestroError {
public:
    using KestroError::KestroError;
};

// Where comment answers are parsed and comment lists sorted and cached, off the UI thread.
QThreadPool& danmakuParsing();

// The comments of a comment answer in the server's order; DanmakuApiError when it is no JSON
// object or an element has the wrong shape.
std::vector<DanmakuComment> parseDanmakuComments(const QByteArray& body, const QString& serverId);

// The JSON array text that a cache row keeps: time, mode, colour and content of each comment.
QString danmakuCacheText(const std::vector<DanmakuComment>& comments);
// Reads a cache row's text back, every comment from `serverId`. DanmakuApiError when the text is
// no array of objects or an element's time is no number.
std::vector<DanmakuComment> readDanmakuCache(const QString& text, const QString& serverId);

// The client of one DanDanPlay-compatible comment server (API version 2). The optional header
// (an access token) goes only to the server's own origin and never into a log or error text.
// Answers are parsed off the UI thread.
class DanmakuApiClient {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{15'000};
    // A larger answer fails the call: nothing that big is a comment list.
    static constexpr qint64 maxResponseBytes = 32 * 1024 * 1024;

    DanmakuApiClient(QString baseUrl, std::optional<QString> headerName,
                     std::optional<QString> headerValue);
    ~DanmakuApiClient();
    DanmakuApiClient(const DanmakuApiClient&) = delete;
    DanmakuApiClient& operator=(const DanmakuApiClient&) = delete;

    const QString& baseUrl() const { return baseUrl_; }
    const std::optional<QString>& headerName() const { return headerName_; }
    const std::optional<QString>& headerValue() const { return headerValue_; }

    // The episode's comments in the server's order.
    QCoro::Task<std::vector<DanmakuComment>> getComments(qint64 episodeId, QString serverId);
    // The anime whose titles match the keyword, with their episodes.
    QCoro::Task<std::vector<DanmakuSearchAnime>> searchAnime(QString keyword);
    // The episodes the server takes a file of that name (and duration in seconds) for.
    QCoro::Task<std::vector<DanmakuMatchResult>>
    matchFile(QString fileName, std::optional<qint64> videoDuration);

    // Closes the HTTP client; requests in flight fail. Idempotent.
    void dispose();

    // The address of `path` below the base URL, appended as text with the slash at the join
    // collapsed, and the query values percent-encoded whole.
    QUrl urlFor(const QString& path, const std::vector<std::pair<QString, QString>>& query) const;

private:
    QCoro::Task<QByteArray> fetch(QByteArray method, QUrl url, QByteArray body);

    QString baseUrl_;
    std::optional<QString> headerName_;
    std::optional<QString> headerValue_;
    std::unique_ptr<HttpClient> http_;
};

} // namespace kestro
