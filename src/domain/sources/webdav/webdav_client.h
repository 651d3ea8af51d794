#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "core/network/cancel_token.h"
#include "core/network/http_client.h"
#include "data/models/webdav_config.h"
#include "toolkit/kestro_error.h"
#include "toolkit/text_map.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One resource of a PROPFIND answer.
struct WebDavEntry {
    // The server path, percent-decoded, always beginning with "/"; a trailing "/" stays.
    QString href;
    // The last non-empty segment of href, "/" when there is none.
    QString name;
    bool isCollection = false;
    std::optional<qint64> contentLength;
    std::optional<Timestamp> lastModified;

    bool operator==(const WebDavEntry&) const = default;
};

// The members of one folder as a PROPFIND answer gave them.
struct WebDavListing {
    // In body order.
    std::vector<WebDavEntry> entries;
    // Set when the answer stopped before its closing multistatus (cut, malformed, or refused
    // by a limit): why. The entries are then those completed before that point.
    std::optional<QString> incompleteError;

    bool operator==(const WebDavListing&) const = default;
};

// A failed WebDAV exchange. what() is the text form
// "WebDavException(<message>, status=<status>)", without the status part when there is none.
class WebDavException : public KestroError {
public:
    explicit WebDavException(QString message, std::optional<int> status = std::nullopt);

    QString errorMessage;
    std::optional<int> status;
};

// An href of a PROPFIND answer that is no readable path: a malformed percent-escape, bytes that
// are no UTF-8, an absolute URL that does not parse, or one longer than the limits.
class WebDavHrefError : public KestroError {
public:
    using KestroError::KestroError;
};

// What the connection test learnt of the server.
struct WebDavServerInfo {
    int status = 0;
    std::optional<QString> server; // the Server header
    std::optional<QString> dav;    // the DAV header
    bool operator==(const WebDavServerInfo&) const = default;
};

// The part of WebDAV a WebDAV source needs, over one HTTP client made from the config. Paths
// come in three kinds: a user path inside the source ("/" its top), a server path (the user
// path under basePath) and a full URL (serverUrl and the percent-encoded server path).
class WebDavClient {
public:
    // The largest PROPFIND body or file read into memory (a listing of some 250,000 entries).
    static constexpr qint64 kMaxReadBytes = 128ll * 1024 * 1024;
    // Bounds of one href; real servers stay far below them.
    static constexpr qsizetype kMaxHrefLength = 65'536;
    static constexpr qsizetype kMaxHrefSegments = 1'024;
    // An element with more attributes ends the listing: the reader's duplicate check grows
    // with the square of their number.
    static constexpr int kMaxAttributes = 256;
    // Deeper nesting ends the listing: a multistatus nests six levels, and every open element
    // costs the readers memory.
    static constexpr int kMaxElementDepth = 64;

    explicit WebDavClient(WebdavConfig config);
    WebDavClient(const WebDavClient&) = delete;
    WebDavClient& operator=(const WebDavClient&) = delete;

    const WebdavConfig& config() const { return config_; }

    // The user path placed under basePath: basePath /dav/ with "Movies" gives /dav/Movies.
    QString resolvePath(const QString& path) const;
    // serverUrl followed by the server path, each non-empty segment percent-encoded.
    QString buildFullUrl(const QString& serverPath) const;
    // The "Authorization" header the config gives (Basic for basic and digest, Bearer for
    // bearer) followed by the custom headers; a custom "Authorization" wins. The player sends
    // these with every request of a stream.
    TextMap authHeaders() const;

    // The members of the folder at the user path, without the folder itself, in body order.
    // The answer is parsed on a worker thread while it arrives.
    QCoro::Task<WebDavListing> propfind(QString path);
    // A zero-depth PROPFIND of basePath.
    QCoro::Task<WebDavServerInfo> testConnection();
    // The whole file, with no Range.
    QCoro::Task<QByteArray> getBytes(QString path, std::optional<CancelToken> cancelToken = {});
    // Streams the file into localPath; a failed or cancelled download leaves no file behind.
    QCoro::Task<> downloadToFile(QString path, QString localPath,
                                 std::optional<CancelToken> cancelToken = {},
                                 HttpProgress onProgress = {});

    // Entries in body order; elements count by local name, whatever their prefix. A body that
    // is no well-formed XML yields the entries completed before the error; an href that cannot
    // be decoded throws WebDavHrefError. Parsed on a worker thread.
    static QCoro::Task<std::vector<WebDavEntry>> parsePropfindBody(QString body);
    // The same for a body as received (UTF-8 unless its XML declaration names another
    // encoding), on the calling thread.
    static std::vector<WebDavEntry> parsePropfindBytes(const QByteArray& body);
    // As parsePropfindBytes, with the reason when the body stopped before its closing
    // multistatus.
    static WebDavListing parsePropfindListing(const QByteArray& body);

    // The body of every PROPFIND request: the four properties a listing reads.
    static const QByteArray& propfindBody();

    // Closes the HTTP client at once; requests in flight fail with its cancellation error.
    void dispose();

private:
    // The headers of the client's own requests: those of authHeaders, except that digest
    // credentials are kept back for the server's challenge.
    HttpHeaders requestHeaders() const;
    std::optional<HttpCredentials> challengeCredentials() const;
    // Sends `request` as the PROPFIND of the server path; the caller sets how the body is taken.
    QCoro::Task<HttpResponse> sendPropfind(QString serverPath, QByteArray depth,
                                           HttpRequest request);

    WebdavConfig config_;
    HttpClient http_;
};

} // namespace kestro
