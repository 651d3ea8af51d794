#include "domain/sources/webdav/webdav_client.h"

#include <QStringList>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "domain/sources/webdav/propfind_reader.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

using namespace std::chrono_literals;

const QByteArray kPropfindBody = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                   "<D:propfind xmlns:D=\"DAV:\">\n"
                                                   "  <D:prop>\n"
                                                   "    <D:resourcetype/>\n"
                                                   "    <D:getcontentlength/>\n"
                                                   "    <D:getcontenttype/>\n"
                                                   "    <D:getlastmodified/>\n"
                                                   "  </D:prop>\n"
                                                   "</D:propfind>");

const QString kAuthorization = QStringLiteral("Authorization");

QString textForm(const QString& message, std::optional<int> status) {
    QString text = QStringLiteral("WebDavException(") + message;
    if (status)
        text += QStringLiteral(", status=") + QString::number(*status);
    return text + QLatin1Char(')');
}

HttpClientOptions clientOptions(const WebdavConfig& config) {
    HttpClientOptions options;
    options.connectTimeout = 15s;
    options.receiveTimeout = 30s;
    options.validateStatus = [](int) { return true; }; // the operations judge the status
    options.verifyCertificates = config.verifyCert;
    return options;
}

// Transport failures become WebDavExceptions; a cancellation (the caller's token or dispose)
// passes unchanged.
[[noreturn]] void rethrowTransport(const HttpException& error) {
    if (error.kind == HttpErrorKind::cancel)
        throw error;
    throw WebDavException(QStringLiteral("Network error: ") + error.message());
}

QThreadPool& parsePool() {
    return threadPool(QStringLiteral("WebDavPropfindParse"), 2);
}

// A PROPFIND answer of the folder at `serverPath` parsed on the parse pool while the UI thread
// receives it: the chunks are read in arrival order by one task at a time, and no pool thread
// waits for the network. The folder's own entry is left out as the entries are built, and the
// listing is moved out once parsed, not copied through the future.
class PropfindStream : public std::enable_shared_from_this<PropfindStream> {
public:
    explicit PropfindStream(const QString& serverPath)
        : reader_(PropfindReader::Readers::quickFirst, PropfindReader::kPartBytes, serverPath) {}

    SharedFuture<void> parsed() const { return promise_.future(); }
    // The listing, once parsed() has completed.
    WebDavListing takeListing() { return std::move(listing_); }
    // Whether the chunks read so far end the listing: the rest of the body is not wanted.
    bool stopped() const { return stopped_.load(); }

    void push(QByteArray chunk) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(chunk));
        scheduleLocked();
    }

    // No more chunks come: the entries are handed over once the last one is read.
    void finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        scheduleLocked();
    }

private:
    void scheduleLocked() {
        if (scheduled_)
            return;
        scheduled_ = true;
        parsePool().start([self = shared_from_this()] { self->drain(); });
    }

    void drain() {
        for (;;) {
            QByteArray chunk;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) {
                    scheduled_ = false;
                    if (finished_ && !promise_.isDone())
                        settle();
                    return;
                }
                chunk = std::move(pending_.front());
                pending_.pop_front();
            }
            if (promise_.isDone())
                continue; // failed already: the rest is dropped
            try {
                reader_.feed(chunk);
                if (reader_.failed())
                    stopped_ = true;
            } catch (...) {
                stopped_ = true;
                promise_.fail(std::current_exception());
            }
        }
    }

    void settle() {
        try {
            listing_ = reader_.finish();
            promise_.complete();
        } catch (...) {
            promise_.fail(std::current_exception());
        }
    }

    std::mutex mutex_;
    std::deque<QByteArray> pending_;
    bool scheduled_ = false;
    bool finished_ = false;
    PropfindReader reader_; // touched by the one draining task only
    std::atomic<bool> stopped_ = false;
    WebDavListing listing_; // written before promise_ completes, read after
    SharedFuture<void>::Promise promise_;
};

} // namespace

WebDavException::WebDavException(QString message, std::optional<int> status)
    : KestroError(textForm(message, status)), errorMessage(std::move(message)), status(status) {}

WebDavClient::WebDavClient(WebdavConfig config)
    : config_(std::move(config)), http_(clientOptions(config_)) {}

QString WebDavClient::resolvePath(const QString& path) const {
    QString base = config_.basePath.isEmpty() ? QStringLiteral("/") : config_.basePath;
    if (!base.startsWith(QLatin1Char('/')))
        base.prepend(QLatin1Char('/'));
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString rest;
    if (!path.isEmpty() && path != QLatin1String("/"))
        rest = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    const QString resolved = base + rest;
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

QString WebDavClient::buildFullUrl(const QString& serverPath) const {
    QStringList segments = serverPath.split(QLatin1Char('/'));
    for (QString& segment : segments) {
        if (!segment.isEmpty())
            segment = QString::fromLatin1(QUrl::toPercentEncoding(segment, "!*'()"));
    }
    QString base = config_.serverUrl;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + segments.join(QLatin1Char('/'));
}

TextMap WebDavClient::authHeaders() const {
    TextMap headers;
    switch (config_.authType) {
    case WebDavAuthType::basic:
    case WebDavAuthType::digest: {
        const QString user = config_.username.value_or(QString());
        const QString password = config_.password.value_or(QString());
        if (!user.isEmpty() || !password.isEmpty()) {
            headers.insert(
                kAuthorization,
                QStringLiteral("Basic ") +
                    QString::fromLatin1((user + QLatin1Char(':') + password).toUtf8().toBase64()));
        }
        break;
    }
    case WebDavAuthType::bearer:
        if (config_.bearerToken && !config_.bearerToken->isEmpty())
            headers.insert(kAuthorization, QStringLiteral("Bearer ") + *config_.bearerToken);
        break;
    case WebDavAuthType::none:
        break;
    }
    for (const auto& [name, value] : config_.customHeaders.entries())
        headers.insert(name, value);
    return headers;
}

std::optional<HttpCredentials> WebDavClient::challengeCredentials() const {
    if (config_.authType != WebDavAuthType::digest ||
        config_.customHeaders.value(kAuthorization).has_value())
        return std::nullopt;
    HttpCredentials credentials{config_.username.value_or(QString()),
                                config_.password.value_or(QString())};
    if (credentials.user.isEmpty() && credentials.password.isEmpty())
        return std::nullopt;
    return credentials;
}

HttpHeaders WebDavClient::requestHeaders() const {
    HttpHeaders headers;
    const bool answerChallenge = challengeCredentials().has_value();
    const TextMap computed = authHeaders();
    for (const auto& [name, value] : computed.entries()) {
        // A digest server gets the password only through its own challenge, never as Basic.
        if (answerChallenge && name == kAuthorization)
            continue;
        headers.set(name, value);
    }
    return headers;
}

QCoro::Task<HttpResponse> WebDavClient::sendPropfind(QString serverPath, QByteArray depth,
                                                     HttpRequest request) {
    request.method = "PROPFIND";
    request.url = QUrl(buildFullUrl(serverPath));
    request.headers = requestHeaders();
    request.secretHeaders = request.headers.names();
    request.deadline = HttpDeadlines::listing;
    request.headers.set(QStringLiteral("Depth"), QString::fromLatin1(depth));
    request.headers.set(QStringLiteral("Content-Type"),
                        QStringLiteral("application/xml; charset=utf-8"));
    request.body = kPropfindBody;
    request.challengeCredentials = challengeCredentials();
    std::optional<HttpResponse> response;
    try {
        response = co_await http_.send(std::move(request));
    } catch (const HttpException& error) {
        rethrowTransport(error);
    }
    co_return std::move(*response);
}

QCoro::Task<WebDavListing> WebDavClient::propfind(QString path) {
    const QString serverPath = resolvePath(path);
    const QString fullUrl = buildFullUrl(serverPath);
    const auto stream = std::make_shared<PropfindStream>(serverPath);
    // Only a listing's own body is parsed; an error answer is judged by its status alone.
    const auto listed = std::make_shared<bool>(false);
    HttpRequest request;
    request.maxResponseBytes = kMaxReadBytes;
    request.onHeaders = [listed](const HttpResponse& head) {
        *listed = head.status == 207 || head.status == 200;
    };
    // A throw ends the exchange: once the reader has failed, the rest of the body (up to the
    // read cap of an answer that is no listing) is not fetched.
    request.onChunk = [stream, listed](const QByteArray& chunk) {
        if (stream->stopped())
            throw KestroError(QStringLiteral("The listing already ended"));
        if (*listed)
            stream->push(chunk);
    };
    auto sending = sendPropfind(serverPath, "1", std::move(request));
    std::optional<HttpResponse> response;
    try {
        response = co_await std::move(sending);
    } catch (const WebDavException&) {
        if (!stream->stopped())
            throw;
        // closed by the reader above: the listing says why it ended
    }
    if (response && response->status != 207 && response->status != 200) {
        throw WebDavException(QStringLiteral("PROPFIND failed with status ") +
                                  QString::number(response->status) + QStringLiteral(" for ") +
                                  fullUrl,
                              response->status);
    }
    stream->finish();
    const SharedFuture<void> parsed = stream->parsed();
    co_await parsed;
    WebDavListing listing = stream->takeListing();
    if (listing.incompleteError) {
        listing.incompleteError = QStringLiteral("Incomplete PROPFIND answer from ") + fullUrl +
                                  QStringLiteral(": ") + *listing.incompleteError;
    }
    co_return listing;
}

QCoro::Task<WebDavServerInfo> WebDavClient::testConnection() {
    const QString serverPath = resolvePath(QStringLiteral("/"));
    HttpRequest request;
    request.onChunk = [](const QByteArray&) {};
    auto sending = sendPropfind(serverPath, "0", std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 207 && response.status != 200) {
        throw WebDavException(QStringLiteral("Unexpected status ") +
                                  QString::number(response.status) + QStringLiteral(" from ") +
                                  buildFullUrl(serverPath),
                              response.status);
    }
    co_return WebDavServerInfo{response.status, response.headers.value(QStringLiteral("Server")),
                               response.headers.value(QStringLiteral("DAV"))};
}

QCoro::Task<QByteArray> WebDavClient::getBytes(QString path,
                                               std::optional<CancelToken> cancelToken) {
    const QString fullUrl = buildFullUrl(resolvePath(path));
    HttpRequest request;
    request.url = QUrl(fullUrl);
    request.headers = requestHeaders();
    request.secretHeaders = request.headers.names();
    request.deadline = HttpDeadlines::fileRead;
    request.challengeCredentials = challengeCredentials();
    request.cancelToken = std::move(cancelToken);
    request.maxResponseBytes = kMaxReadBytes;
    std::optional<HttpResponse> response;
    try {
        response = co_await http_.send(std::move(request));
    } catch (const HttpException& error) {
        rethrowTransport(error);
    }
    if (response->status != 200 && response->status != 206) {
        throw WebDavException(QStringLiteral("GET failed with status ") +
                                  QString::number(response->status) + QStringLiteral(" for ") +
                                  fullUrl,
                              response->status);
    }
    QByteArray body = std::move(response->body);
    co_return body;
}

QCoro::Task<> WebDavClient::downloadToFile(QString path, QString localPath,
                                           std::optional<CancelToken> cancelToken,
                                           HttpProgress onProgress) {
    HttpRequest request;
    request.url = QUrl(buildFullUrl(resolvePath(path)));
    request.headers = requestHeaders();
    request.secretHeaders = request.headers.names();
    request.challengeCredentials = challengeCredentials();
    request.cancelToken = std::move(cancelToken);
    request.validateStatus = [](int status) { return status >= 200 && status <= 299; };
    try {
        co_await http_.download(std::move(request), std::move(localPath), std::move(onProgress));
    } catch (const HttpException& error) {
        rethrowTransport(error);
    }
}

const QByteArray& WebDavClient::propfindBody() {
    return kPropfindBody;
}

void WebDavClient::dispose() {
    http_.close(true);
}

QCoro::Task<std::vector<WebDavEntry>> WebDavClient::parsePropfindBody(QString body) {
    auto work = [body = std::move(body)] { return parsePropfindBytes(body.toUtf8()); };
    auto parsing = runOn(parsePool(), std::move(work));
    co_return co_await std::move(parsing);
}

std::vector<WebDavEntry> WebDavClient::parsePropfindBytes(const QByteArray& body) {
    return parsePropfindListing(body).entries;
}

WebDavListing WebDavClient::parsePropfindListing(const QByteArray& body) {
    PropfindReader reader;
    reader.feed(body);
    return reader.finish();
}

} // namespace kestro
