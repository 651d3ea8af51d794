/*
 * Downloads an XMLTV guide and has it indexed, and works out how long a loaded guide stays fresh.
 * load() streams the body to a temporary file, hands the closed file to a background worker that
 * builds the index, and deletes it whether or not that succeeds. The request's callbacks depend on
 * their order: the file is opened when the headers arrive, and chunks are written only while it is
 * open. Errors on the way are caught in load() and become a failed result, so callers tell the
 * outcomes apart by type.
 */
#include "domain/epg/xmltv/xmltv_epg_source.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "domain/sources/webdav/http_date.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/clock.h"

namespace kestro {

using namespace Qt::StringLiterals;

namespace {

const QString kSourceTag = u"XmltvEpgSource"_s;
// Six hours, for headers that give no lifetime; the bounds below are one hour and 24 hours.
constexpr std::chrono::seconds kDefaultLifetime{21'600};
constexpr std::chrono::seconds kShortestLifetime{3'600};
constexpr std::chrono::seconds kLongestLifetime{86'400};

// "cache-control" directives: the first occurrence of a name wins, values lose their quotes.
QHash<QString, QString> directivesOf(const QString& cacheControl) {
    // For example, 'max-age="60", no-cache, max-age=5' gives max-age "60" and no-cache with an
    // empty value.
    QHash<QString, QString> directives;
    for (const QString& part : cacheControl.split(u',')) {
        const qsizetype equals = part.indexOf(u'=');
        const QString name = (equals < 0 ? part : part.left(equals)).trimmed().toLower();
        if (name.isEmpty() || directives.contains(name))
            continue;
        const QString value =
            equals < 0 ? QString() : part.mid(equals + 1).trimmed().remove(u'"');
        directives.insert(name, value);
    }
    return directives;
}

// Negative when `to` is the earlier one; fractions are cut towards zero, so 1.9 seconds give 1.
std::chrono::seconds secondsBetween(Timestamp from, Timestamp to) {
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::microseconds(to.microsSinceEpoch - from.microsSinceEpoch));
}

// The lifetime the headers give; none when they say nothing about it.
std::optional<std::chrono::seconds> lifetimeFromHeaders(const XmltvResponseHeaders& headers,
                                                        Timestamp now) {
    const QHash<QString, QString> directives = directivesOf(headers.cacheControl.value_or(""));
    // Zero is an answer, unlike none: it keeps the six-hour default from applying, and lifetime()
    // then raises it to the one-hour minimum.
    if (directives.contains(u"no-store"_s) || directives.contains(u"no-cache"_s))
        return std::chrono::seconds(0);
    bool isNumber = false;
    const qint64 maxAge = directives.value(u"max-age"_s).toLongLong(&isNumber);
    // A readable max-age goes before Expires; an unreadable one is passed over. The time the
    // answer already spent in caches is taken off: max-age=7200 with an age of 600 leaves 6600
    // seconds, and an age beyond max-age leaves 0.
    if (directives.contains(u"max-age"_s) && isNumber) {
        bool ageRead = false;
        qint64 age = headers.age.value_or("").trimmed().toLongLong(&ageRead);
        if (!ageRead)
            age = 0;
        return std::chrono::seconds(std::max<qint64>(0, maxAge - age));
    }
    if (!headers.expires)
        return std::nullopt;
    const std::optional<Timestamp> expires = parseHttpDate(headers.expires->trimmed());
    // An Expires that is no date means already expired, not unknown.
    if (!expires)
        return std::chrono::seconds(0);
    std::optional<Timestamp> date;
    if (headers.date)
        date = parseHttpDate(headers.date->trimmed());
    // Measured from the server's own date when it sent one, so a wrong local clock does not
    // distort it: a date of 10:00 and an expiry of 12:00 give two hours.
    return std::max(std::chrono::seconds(0), secondsBetween(date.value_or(now), *expires));
}

// Leftovers of a run that ended during a download; only files of our own name pattern go.
void sweepLeftovers(const QString& directory) {
    // Walks this directory only, not those below it, and leaves symbolic links alone.
    QDirIterator entries(directory, {u"xmltv-*.download"_s},
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (QFile::remove(path))
            fileLog().debug(kSourceTag, u"removed leftover download "_s + QFileInfo(path).fileName());
    }
}

QThreadPool& indexWorker() {
    return threadPool(u"xmltv-index"_s, 1);
}

} // namespace

XmltvResponseHeaders XmltvResponseHeaders::fromHeaders(const HttpHeaders& headers) {
    // The values fill the members by position, so their order must follow the declaration.
    return {headers.value(u"etag"_s),    headers.value(u"last-modified"_s),
            headers.value(u"cache-control"_s), headers.value(u"expires"_s),
            headers.value(u"date"_s),    headers.value(u"age"_s)};
}

std::chrono::seconds XmltvFreshness::lifetime(const XmltvResponseHeaders& headers,
                                              std::optional<Timestamp> latestStop, Timestamp now) {
    std::chrono::seconds lifetime = lifetimeFromHeaders(headers, now).value_or(kDefaultLifetime);
    // A guide whose data runs out is refreshed sooner.
    if (latestStop && secondsBetween(now, *latestStop) < lifetime)
        lifetime = secondsBetween(now, *latestStop);
    // With a max-age of 12 hours, a guide whose last programme stops in 5 hours gets 5 hours. One
    // that has already run out gives a negative span and gets one hour, so it is not fetched again
    // at once.
    return std::clamp(lifetime, kShortestLifetime, kLongestLifetime);
}

// Shared by all sources of the process, so that their file names stay distinct and a directory is
// swept once.
XmltvDownloads& XmltvDownloads::instance() {
    static XmltvDownloads downloads;
    return downloads;
}

XmltvEpgSource::XmltvEpgSource(XmltvSourceOptions options) : options_(std::move(options)) {}

XmltvEpgSource::~XmltvEpgSource() = default;

HttpClient& XmltvEpgSource::client() {
    if (!client_) {
        HttpClientOptions http;
        http.connectTimeout = std::chrono::seconds(15);
        http.receiveTimeout = std::chrono::seconds(180);
        http.allowInsecureRedirects = true;
        client_ = std::make_unique<HttpClient>(std::move(http));
    }
    return *client_;
}

void XmltvEpgSource::close() {
    // A load begun after this fails at its first check, before client() could make a new client.
    closed_ = true;
    if (client_)
        client_->close(true);
}

QCoro::Task<std::shared_ptr<const XmltvGuideIndex>>
XmltvEpgSource::buildInBackground(XmltvIndexRequest request) {
    QCoro::Task<std::shared_ptr<const XmltvGuideIndex>> building =
        runOn(indexWorker(), [request = std::move(request)] { return buildXmltvGuideIndex(request); });
    co_return co_await std::move(building);
}

QCoro::Task<XmltvLoadResult>
XmltvEpgSource::load(QString url, CancelToken cancel, std::optional<QString> etag,
                     std::optional<QString> lastModified, Timestamp now,
                     std::optional<XmltvScopeFilter> filter, XmltvStopFlag stop) {
    // Shared with the request's callbacks, which may outlive a failed exchange's frame.
    const auto file = std::make_shared<QFile>();
    try {
        if (closed_)
            throw KestroError(u"the guide source is closed"_s);
        // A 304 is accepted only if a validator was sent; without one the caller has named no
        // earlier copy that could still be valid.
        const bool conditional = etag.has_value() || lastModified.has_value();
        const QString directory = options_.temporaryDirectory ? options_.temporaryDirectory()
                                                              : AppStorage::privateTempDirectory();
        XmltvDownloads& downloads = XmltvDownloads::instance();
        // The sweep must come before this load's file exists and only once per directory: its
        // pattern also matches running downloads, and a later sweep would delete them.
        if (!downloads.swept.contains(directory)) {
            downloads.swept.insert(directory);
            sweepLeftovers(directory);
        }
        // The counter keeps two names apart even when both loads start in the same microsecond.
        const QString path = QDir(directory).filePath(
            u"xmltv-%1-%2.download"_s.arg(Clock::instance().now().microsSinceEpoch)
                .arg(downloads.counter++));

        HttpRequest request;
        request.url = QUrl(url);
        // Set by hand, so the client leaves the body as sent and the reader unwraps it.
        request.headers.set(u"Accept-Encoding"_s, u"gzip"_s);
        if (etag)
            request.headers.set(u"If-None-Match"_s, *etag);
        if (lastModified)
            request.headers.set(u"If-Modified-Since"_s, *lastModified);
        request.validateStatus = [conditional](int status) {
            return (status >= 200 && status < 300) || (status == 304 && conditional);
        };
        request.cancelToken = cancel;
        request.maxResponseBytes = options_.maxDownloadBytes;
        request.onHeaders = [file, path](const HttpResponse& response) {
            // Other answers, a 304 among them, get no file, and onChunk then ignores whatever body
            // they have.
            if (response.status < 200 || response.status >= 300)
                return;
            file->setFileName(path);
            // NewOnly refuses a path that already exists, and the permissions keep the file to its
            // owner.
            if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                throw KestroError(u"cannot create the guide file: "_s + file->errorString());
        };
        request.onChunk = [file](const QByteArray& data) {
            // A short write, as on a full disk, ends the load instead of leaving a truncated guide
            // to be indexed.
            if (file->isOpen() && file->write(data) != data.size())
                throw KestroError(u"cannot write the guide file: "_s + file->errorString());
        };
        QCoro::Task<HttpResponse> sending = client().send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        const XmltvResponseHeaders headers = XmltvResponseHeaders::fromHeaders(response.headers);
        if (response.status == 304)
            co_return XmltvNotModified{headers};
        if (!file->isOpen())
            throw KestroError(u"the answer has no body"_s);
        // Closing writes out what is still buffered, so a write error may show only now; it has to
        // be checked before the index reads the file.
        file->close();
        if (file->error() != QFileDevice::NoError)
            throw KestroError(u"cannot write the guide file: "_s + file->errorString());
        // The options are read after the wait, so the source must stay alive until its loads have
        // ended.
        XmltvIndexRequest indexing{path, now, std::move(filter), options_.limits, std::move(stop)};
        QCoro::Task<std::shared_ptr<const XmltvGuideIndex>> building =
            buildInBackground(std::move(indexing));
        std::shared_ptr<const XmltvGuideIndex> index = co_await std::move(building);
        // Removed before the check below, since the file is no longer needed even when no index
        // came out.
        QFile::remove(path);
        if (!index)
            throw KestroError(u"the guide declares no channel"_s);
        co_return XmltvLoaded{std::move(index), headers};
    } catch (const HttpException& error) {
        // A cancelled request is an expected end and is not logged.
        if (error.kind != HttpErrorKind::cancel)
            fileLog().warning(kSourceTag, u"guide load failed for "_s + url + u": "_s + error.message());
    } catch (const XmltvBuildStopped&) {
        // The cache went away while the index was built: nobody waits for the answer.
    } catch (...) {
        fileLog().warning(kSourceTag, u"guide load failed for "_s + url + u": "_s +
                                    describeException(std::current_exception()));
    }
    // Only failures get here. The file is closed first because some platforms do not remove an
    // open one. Its name is set when a successful answer's headers arrive, so an empty name means
    // there is nothing to delete.
    file->close();
    if (!file->fileName().isEmpty())
        QFile::remove(file->fileName());
    co_return XmltvLoadFailed{};
}

} // namespace kestro
