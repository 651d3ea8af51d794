#include "domain/sources/webdav/webdav_client.h"

#include <QStringDecoder>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "domain/sources/webdav/http_date.h"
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

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes one path segment; a broken escape or bytes that are no UTF-8 throw.
QString decodeSegment(const QString& segment, const QString& href) {
    if (!segment.contains(QLatin1Char('%')))
        return segment;
    const QByteArray encoded = segment.toUtf8();
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            bytes.append(encoded[i]);
            continue;
        }
        const bool complete = i + 2 < encoded.size();
        const int high = complete ? hexValue(encoded[i + 1]) : -1;
        const int low = complete ? hexValue(encoded[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw WebDavHrefError(QStringLiteral("Malformed percent-escape in href: ") + href);
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        throw WebDavHrefError(QStringLiteral("Href is not UTF-8 when decoded: ") + href);
    return decoded;
}

// The server path of an href: the path of an absolute URL, each segment percent-decoded,
// always beginning with "/".
QString decodeHref(const QString& text) {
    if (text.size() > WebDavClient::kMaxHrefLength)
        throw WebDavHrefError(
            QStringLiteral("Href longer than %1 characters").arg(WebDavClient::kMaxHrefLength));
    if (text.count(QLatin1Char('/')) > WebDavClient::kMaxHrefSegments)
        throw WebDavHrefError(
            QStringLiteral("Href of more than %1 segments: ").arg(WebDavClient::kMaxHrefSegments) +
            text.left(256));
    QString path = text;
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid())
            throw WebDavHrefError(QStringLiteral("Unreadable URL in href: ") + text);
        path = url.path(QUrl::FullyEncoded);
    }
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = decodeSegment(segment, text);
    QString decoded = segments.join(QLatin1Char('/'));
    if (decoded.isEmpty())
        return QStringLiteral("/");
    if (!decoded.startsWith(QLatin1Char('/')))
        decoded.prepend(QLatin1Char('/'));
    return decoded;
}

QString lastSegment(const QString& href) {
    const QStringList segments = href.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? QStringLiteral("/") : segments.last();
}

// The form in which an href and the requested folder are compared.
QString comparable(QString path) {
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QStringView localName(QStringView qualified) {
    const qsizetype colon = qualified.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// One response element while it is read.
struct ResponseBlock {
    std::optional<QString> href;
    bool isCollection = false;
    std::optional<QString> contentLength;
    std::optional<QString> lastModified;
};

WebDavEntry entryOf(const ResponseBlock& block) {
    WebDavEntry entry;
    entry.href = decodeHref(block.href->trimmed());
    entry.name = lastSegment(entry.href);
    entry.isCollection = block.isCollection;
    if (block.contentLength) {
        bool ok = false;
        const qint64 length = block.contentLength->trimmed().toLongLong(&ok);
        if (ok && length >= 0) // a negative size is no size
            entry.contentLength = length;
    }
    if (block.lastModified)
        entry.lastModified = parseHttpDate(QStringView(*block.lastModified).trimmed());
    return entry;
}

QThreadPool& parsePool() {
    return threadPool(QStringLiteral("WebDavPropfindParse"), 2);
}

// Counts the attributes of each start tag in the raw bytes before the XML reader sees them: the
// reader checks every attribute against the earlier ones of its element, so one tag with tens
// of thousands of them would hold the parse for seconds. UTF-16 bodies are read by code unit;
// any other encoding the reader takes keeps markup in ASCII bytes.
class AttributeGuard {
public:
    // The offset in `bytes` of the start tag that goes over the limit, 0 when that tag began
    // in earlier bytes, or -1 when every tag so far stays within it.
    qsizetype scan(QByteArrayView bytes) {
        tagStart_ = 0;
        if (unitBytes_ == 0) {
            // The width comes from the first two bytes; a first byte held back from a piece of
            // one byte is read before this piece.
            const QByteArray earlier = head_;
            head_.append(bytes.first(std::min<qsizetype>(bytes.size(), 2 - head_.size())));
            if (head_.size() < 2)
                return -1;
            detectWidth();
            if (!earlier.isEmpty() && unitBytes_ == 2)
                partial_ = earlier;
            else if (!earlier.isEmpty() && !step(static_cast<unsigned char>(earlier[0]), 0))
                return 0;
        }
        for (qsizetype at = 0; at < bytes.size();) {
            const qsizetype unitStart = std::max<qsizetype>(at - partial_.size(), 0);
            char16_t unit = 0;
            if (unitBytes_ == 1) {
                unit = static_cast<unsigned char>(bytes[at++]);
            } else {
                partial_.append(bytes[at++]);
                if (partial_.size() < 2)
                    continue;
                const auto first = static_cast<unsigned char>(partial_[0]);
                const auto second = static_cast<unsigned char>(partial_[1]);
                unit = bigEndian_ ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
                partial_.clear();
            }
            if (!step(unit, unitStart))
                return tagStart_;
        }
        return -1;
    }

private:
    enum class State {
        text,
        open,
        tag,
        quoted,
        bang,
        bangDash,
        comment,
        cdata,
        declaration,
        other
    };

    void detectWidth() {
        const auto b0 = static_cast<unsigned char>(head_[0]);
        const auto b1 = static_cast<unsigned char>(head_[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0)) {
            unitBytes_ = 2;
        } else if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<')) {
            unitBytes_ = 2;
            bigEndian_ = true;
        } else {
            unitBytes_ = 1;
        }
    }

    // False when the unit takes a start tag over the limit.
    bool step(char16_t c, qsizetype offset) {
        switch (state_) {
        case State::text:
            if (c == u'<') {
                state_ = State::open;
                tagStart_ = offset;
            }
            break;
        case State::open:
            if (c == u'!') {
                state_ = State::bang;
            } else if (c == u'?' || c == u'/') {
                state_ = State::other;
            } else {
                state_ = State::tag;
                attributes_ = 0;
            }
            break;
        case State::tag:
            if (c == u'"' || c == u'\'') {
                quote_ = c;
                state_ = State::quoted;
            } else if (c == u'=') {
                if (++attributes_ > WebDavClient::kMaxAttributes)
                    return false;
            } else if (c == u'>') {
                state_ = State::text;
            }
            break;
        case State::quoted:
            if (c == quote_)
                state_ = State::tag;
            break;
        case State::bang:
            state_ = c == u'-' ? State::bangDash : c == u'[' ? State::cdata : State::declaration;
            closers_ = 0;
            depth_ = 0;
            quote_ = 0;
            if (state_ == State::declaration)
                return step(c, offset);
            break;
        case State::bangDash:
            state_ = c == u'-' ? State::comment : State::declaration;
            closers_ = 0;
            break;
        case State::comment:
        case State::cdata: {
            const char16_t closer = state_ == State::comment ? u'-' : u']';
            if (c == u'>' && closers_ >= 2)
                state_ = State::text;
            closers_ = c == closer ? closers_ + 1 : 0;
            break;
        }
        case State::declaration: // a DOCTYPE, its internal subset in brackets
            if (quote_) {
                if (c == quote_)
                    quote_ = 0;
            } else if (c == u'"' || c == u'\'') {
                quote_ = c;
            } else if (c == u'[') {
                ++depth_;
            } else if (c == u']') {
                --depth_;
            } else if (c == u'>' && depth_ <= 0) {
                state_ = State::text;
            }
            break;
        case State::other:
            if (c == u'>')
                state_ = State::text;
            break;
        }
        return true;
    }

    QByteArray head_;
    int unitBytes_ = 0;
    bool bigEndian_ = false;
    QByteArray partial_; // the first byte of a UTF-16 unit cut between two pieces
    State state_ = State::text;
    char16_t quote_ = 0;
    int attributes_ = 0;
    int closers_ = 0;
    int depth_ = 0;
    qsizetype tagStart_ = 0;
};

// Reads a multistatus body handed over in pieces, as it arrives; the entries and the error are
// the same whatever the cut between the pieces.
class PropfindReader {
public:
    PropfindReader() {
        // Prefixes are matched away by hand: servers send prefixes they never declare.
        xml_.setNamespaceProcessing(false);
    }

    // An href that cannot be decoded throws WebDavHrefError.
    void feed(const QByteArray& piece) {
        // Fed in slices: the reader decodes what it is given at once, and a whole large piece
        // would be decoded into one buffer before the first token.
        constexpr qsizetype kSlice = 64 * 1024;
        if (piece.size() <= kSlice) {
            addAndRead(piece);
            return;
        }
        for (qsizetype at = 0; at < piece.size() && !stopped_; at += kSlice)
            addAndRead(piece.sliced(at, std::min(kSlice, piece.size() - at)));
    }

    // The entries so far; once no more pieces come, the error tells whether the body was whole.
    WebDavListing finish() {
        if (!error_ && !rootClosed_)
            error_ = QStringLiteral("the answer ended before its closing multistatus");
        return WebDavListing{std::move(entries_), std::move(error_)};
    }

private:
    void addAndRead(const QByteArray& slice) {
        if (stopped_)
            return;
        const qsizetype refused = guard_.scan(slice);
        if (refused < 0) {
            xml_.addData(slice);
            readAvailable();
            return;
        }
        // What precedes the refused tag still gives its complete entries.
        xml_.addData(slice.first(refused));
        readAvailable();
        stop(QStringLiteral("an element carries more than %1 attributes")
                 .arg(WebDavClient::kMaxAttributes));
    }

    void stop(QString reason) {
        if (stopped_)
            return;
        stopped_ = true;
        if (!rootClosed_)
            error_ = std::move(reason);
    }

    // Reads every token the data so far holds; a malformed or cut body keeps what was complete.
    void readAvailable() {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::Invalid) {
                if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    stop(xml_.errorString());
                return;
            }
            if (token == QXmlStreamReader::EndDocument) {
                stopped_ = true;
                return;
            }
            if (token == QXmlStreamReader::StartElement) {
                startElement(localName(xml_.qualifiedName()));
            } else if (token == QXmlStreamReader::Characters && field_) {
                addText(xml_.text());
            } else if (token == QXmlStreamReader::EndElement) {
                endElement();
                if (--documentDepth_ == 0) {
                    // Whatever follows the document element is no part of the listing.
                    rootClosed_ = true;
                    if (!rootIsMultistatus_)
                        error_ = QStringLiteral("the answer is no multistatus");
                    stopped_ = true;
                    return;
                }
            }
        }
    }

    // A text past the bounds is never a readable href, size or date.
    void addText(QStringView more) {
        if (text_.size() + more.size() <= WebDavClient::kMaxHrefLength) {
            text_ += more;
            return;
        }
        if (field_ == &block_.href)
            throw WebDavHrefError(
                QStringLiteral("Href longer than %1 characters").arg(WebDavClient::kMaxHrefLength));
        overlong_ = true;
    }

    void startElement(QStringView name) {
        if (documentDepth_++ == 0)
            rootIsMultistatus_ = name == u"multistatus";
        if (depth_ == 0) {
            if (name == u"response") {
                block_ = ResponseBlock{};
                depth_ = 1;
            }
            return;
        }
        ++depth_;
        if (field_)
            return; // markup inside a text element only adds its text
        std::optional<QString>* wanted = nullptr;
        if (name == u"href")
            wanted = &block_.href;
        else if (name == u"getcontentlength")
            wanted = &block_.contentLength;
        else if (name == u"getlastmodified")
            wanted = &block_.lastModified;
        else if (name == u"collection")
            block_.isCollection = true;
        if (wanted && !*wanted) { // the first occurrence counts
            field_ = wanted;
            fieldDepth_ = depth_;
            text_.clear();
            overlong_ = false;
        }
    }

    void endElement() {
        if (depth_ == 0)
            return;
        if (field_ && depth_ == fieldDepth_) {
            *field_ = overlong_ ? QString() : text_;
            field_ = nullptr;
        }
        if (--depth_ == 0 && block_.href)
            entries_.push_back(entryOf(block_));
    }

    QXmlStreamReader xml_;
    AttributeGuard guard_;
    bool stopped_ = false;
    qsizetype documentDepth_ = 0;
    bool rootIsMultistatus_ = false;
    bool rootClosed_ = false;
    std::optional<QString> error_;
    std::vector<WebDavEntry> entries_;
    ResponseBlock block_;
    qsizetype depth_ = 0; // element depth inside the current response; 0 outside any
    std::optional<QString>* field_ = nullptr; // the text element being read, at fieldDepth_
    qsizetype fieldDepth_ = 0;
    QString text_;
    bool overlong_ = false;
};

// A PROPFIND answer parsed on the parse pool while the UI thread receives it: the pieces are
// read in arrival order by one task at a time, and no pool thread waits for the network.
class PropfindStream : public std::enable_shared_from_this<PropfindStream> {
public:
    SharedFuture<WebDavListing> result() const { return promise_.future(); }

    void push(QByteArray piece) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(piece));
        scheduleLocked();
    }

    // No more pieces come: the entries are handed over once the last one is read.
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
            QByteArray piece;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) {
                    scheduled_ = false;
                    if (finished_ && !promise_.isDone())
                        promise_.complete(reader_.finish());
                    return;
                }
                piece = std::move(pending_.front());
                pending_.pop_front();
            }
            if (promise_.isDone())
                continue; // failed already: the rest is dropped
            try {
                reader_.feed(piece);
            } catch (...) {
                promise_.fail(std::current_exception());
            }
        }
    }

    std::mutex mutex_;
    std::deque<QByteArray> pending_;
    bool scheduled_ = false;
    bool finished_ = false;
    PropfindReader reader_; // touched by the one draining task only
    SharedFuture<WebDavListing>::Promise promise_;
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
    const auto stream = std::make_shared<PropfindStream>();
    // Only a listing's own body is parsed; an error answer is judged by its status alone.
    const auto listed = std::make_shared<bool>(false);
    HttpRequest request;
    request.maxResponseBytes = kMaxReadBytes;
    request.onHeaders = [listed](const HttpResponse& head) {
        *listed = head.status == 207 || head.status == 200;
    };
    request.onChunk = [stream, listed](const QByteArray& piece) {
        if (*listed)
            stream->push(piece);
    };
    auto sending = sendPropfind(serverPath, "1", std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 207 && response.status != 200) {
        throw WebDavException(QStringLiteral("PROPFIND failed with status ") +
                                  QString::number(response.status) + QStringLiteral(" for ") +
                                  fullUrl,
                              response.status);
    }
    stream->finish();
    const SharedFuture<WebDavListing> parsed = stream->result();
    WebDavListing listing = co_await parsed;
    const QString own = comparable(serverPath);
    std::erase_if(listing.entries,
                  [&](const WebDavEntry& entry) { return comparable(entry.href) == own; });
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
