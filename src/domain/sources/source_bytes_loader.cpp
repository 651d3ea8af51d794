#include "domain/sources/source_bytes_loader.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <sys/mman.h>
#include <type_traits>

#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "core/network/http_content_range.h"
#include "core/storage/app_storage.h"
#include "domain/capabilities/streamable.h"
#include "domain/media/media_item.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/run_on_future.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

const QString kSourceBytesLoaderTag = QStringLiteral("SourceBytesLoader");
const QString kPreviewFolderName = QStringLiteral("kestro_preview");
constexpr qint64 kCopyBlock = 1024 * 1024;

// Local file reads and copies, off the UI thread.
QThreadPool& fileThreads() {
    return threadPool(QStringLiteral("SourceBytesLoader"), 2);
}

// Not a coroutine itself, so no temporary lives inside a co_await expression.
template <typename F> QFuture<std::invoke_result_t<F&>> offUiThread(F work) {
    return runOnFuture(fileThreads(), std::move(work));
}

// An answer that cannot be part of a faithful copy of the file; reported as a bad response.
class RangeAnswerError : public KestroError {
public:
    using KestroError::KestroError;
};

std::optional<qint64> contentLengthOf(const HttpResponse& answer) {
    bool ok = false;
    const qint64 length =
        answer.headers.value(QStringLiteral("Content-Length")).value_or(QString()).toLongLong(&ok);
    return ok && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
}

HttpHeaders headersOf(const TextMap& map) {
    HttpHeaders headers;
    for (const auto& [name, value] : map.entries())
        headers.set(name, value);
    return headers;
}

[[noreturn]] void failAnswer(const QString& what, const HttpRequest& request,
                             std::optional<HttpResponse> response) {
    throw HttpException(HttpErrorKind::badResponse,
                        what + QStringLiteral(": GET ") +
                            redactUrlForDiagnostics(request.url.toString(QUrl::RemoveUserInfo)),
                        request, std::move(response));
}

// A failure raised by the loader's own checks while the answer arrived comes back wrapped by the
// HTTP client; it is unwrapped here so that callers see an oversize as such.
[[noreturn]] void rethrowOwn(const HttpException& failure) {
    if (failure.cause) {
        try {
            std::rethrow_exception(failure.cause);
        } catch (const FileTooLargeException&) {
            throw;
        } catch (const RangeAnswerError& answer) {
            failAnswer(answer.message(), failure.request, failure.response);
        } catch (...) {
            throw failure;
        }
    }
    throw failure;
}

// Where the bodies of a ranged read go.
struct RangeSink {
    std::function<void(std::optional<qint64> total)> begin; // once, at the first answer
    std::function<void(const QByteArray&)> write;
    ByteProgress progress; // after each body, with the bytes so far and the total
};

// Reads the URL in ranges of 8 MiB into the sink. Only a faithful copy succeeds: a 206 must
// say where its bytes lie and of what total, and the read ends only at that total, so a
// server that cuts a body short or answers without a usable Content-Range fails the read.
QCoro::Task<> fetchRanges(HttpClient& http, QUrl url, HttpHeaders headers,
                          std::optional<CancelToken> cancelToken, std::optional<qint64> maxBytes,
                          RangeSink sink) {
    qint64 offset = 0;
    std::optional<qint64> total;
    bool started = false;
    for (;;) {
        HttpRequest request;
        request.url = url;
        request.headers = headers;
        request.secretHeaders = headers.names();
        request.deadline = HttpDeadlines::fileRead;
        // Ranges count bytes of the stored representation; an inflated body would not match.
        if (!request.headers.contains(QStringLiteral("Accept-Encoding")))
            request.headers.set(QStringLiteral("Accept-Encoding"), QStringLiteral("identity"));
        request.headers.set(QStringLiteral("Range"),
                            QStringLiteral("bytes=%1-%2")
                                .arg(offset)
                                .arg(offset + SourceBytesLoader::kRangeChunk - 1));
        request.validateStatus = [](int status) { return status == 200 || status == 206; };
        request.cancelToken = cancelToken;

        qint64 received = 0;
        qint64 answerEnd = -1; // one past the last byte this answer may carry; -1: unknown
        request.onHeaders = [&](const HttpResponse& answer) {
            std::optional<qint64> announced;
            if (answer.status == 206) {
                const auto range =
                    HttpContentRange::tryParse(answer.headers.value(QStringLiteral("Content-Range")));
                // A copy needs the file's size: an answer without a known total is unusable.
                if (!range || !range->total)
                    throw RangeAnswerError(
                        QStringLiteral("Partial answer without a usable Content-Range"));
                if (range->start != offset)
                    throw RangeAnswerError(
                        QStringLiteral("Partial answer from byte %1 instead of %2")
                            .arg(range->start)
                            .arg(offset));
                if (total && *range->total != *total)
                    throw RangeAnswerError(
                        QStringLiteral("The file changed size while it was read"));
                announced = *range->total;
                answerEnd = range->end + 1;
            } else {
                if (offset > 0)
                    throw RangeAnswerError(
                        QStringLiteral("Whole file sent in answer to a later range"));
                announced = contentLengthOf(answer);
                answerEnd = announced.value_or(-1);
            }
            if (started)
                return;
            started = true;
            total = announced;
            if (maxBytes && total && *total > *maxBytes)
                throw FileTooLargeException(*total, *maxBytes);
            if (sink.begin)
                sink.begin(total);
        };
        request.onChunk = [&](const QByteArray& data) {
            received += data.size();
            if (answerEnd >= 0 && offset + received > answerEnd)
                throw RangeAnswerError(QStringLiteral("More bytes than the answer announced"));
            if (!total && maxBytes && received > *maxBytes)
                throw FileTooLargeException(received, *maxBytes);
            sink.write(data);
        };

        HttpResponse response;
        try {
            auto sending = http.send(request);
            response = co_await std::move(sending);
        } catch (const HttpException& failure) {
            rethrowOwn(failure);
        }

        if (received == 0) {
            if (total && offset < *total)
                failAnswer(QStringLiteral("Empty answer at byte %1 of %2").arg(offset).arg(*total),
                           request, response);
            break;
        }
        offset += received;
        if (sink.progress)
            sink.progress(offset, total.value_or(offset));
        if (response.status == 200) {
            if (total && offset < *total)
                failAnswer(
                    QStringLiteral("Body ended after %1 of %2 bytes").arg(offset).arg(*total),
                    request, response);
            break;
        }
        if (offset >= *total)
            break;
    }
}

// A large buffer is filled once from start to end: huge pages spare most of the page faults of
// first touching it, which otherwise cost more than the copying.
void adviseHugePages(QByteArray& buffer) {
    constexpr quintptr kHugePage = 2 * 1024 * 1024;
    if (buffer.capacity() < qsizetype(4 * kHugePage))
        return;
    const auto begin = reinterpret_cast<quintptr>(buffer.data());
    const quintptr first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const quintptr last = (begin + quintptr(buffer.capacity())) & ~(kHugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// The last non-empty segment of a source path.
QString fileNameOf(const QString& path) {
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    return segments.isEmpty() ? QString() : segments.last();
}

// The extension of a file name with its point; nothing for a name that only starts with one.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot) : QString();
}

QString cacheKeyOf(const QString& sourceId, const QString& path) {
    return sourceId + QStringLiteral("::") + path;
}

// The preview copy of a source file: the same file always maps to the same name.
QString tempPathFor(const QString& sourceId, const QString& path) {
    const QString folder = SourceBytesLoader::previewDirectory();
    if (!QDir().mkpath(folder))
        throw KestroError(QStringLiteral("Cannot create the preview folder ") + folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray digest =
        QCryptographicHash::hash(cacheKeyOf(sourceId, path).toUtf8(), QCryptographicHash::Md5)
            .toHex();
    return QDir(folder).filePath(QString::fromLatin1(digest) + extensionOf(fileNameOf(path)));
}

struct PlaybackTarget {
    QUrl url;
    QString scheme; // lower case
    HttpHeaders headers;
};

// Asks the adapter how the player would open the file, with an item that stands for the path.
QCoro::Task<PlaybackTarget> resolveHandle(std::shared_ptr<SourceAdapter> adapter, QString sourceId,
                                          QString path) {
    auto* streamable = dynamic_cast<Streamable*>(adapter.get());
    if (!streamable) {
        const SourceAdapter& held = *adapter;
        throw KestroError(QStringLiteral("%1 cannot serve the files of source \"%2\"")
                              .arg(typeNameOf(typeid(held)), sourceId));
    }
    MediaItem item;
    item.sourceId = sourceId;
    item.id = path;
    item.path = path;
    item.title = fileNameOf(path);
    item.kind = MediaKind::unknown;
    auto resolving = streamable->getPlaybackHandle(std::move(item));
    const PlaybackHandle handle = co_await std::move(resolving);
    PlaybackTarget target;
    target.url = QUrl(handle.url);
    target.scheme = target.url.scheme().toLower();
    target.headers = headersOf(handle.headers);
    co_return target;
}

QString unsupportedText(const char* action, const QString& scheme) {
    return QStringLiteral("%1 a \"%2\" source on this platform").arg(QLatin1String(action), scheme);
}

// The outcome of local file work on a worker thread.
struct LocalOutcome {
    QByteArray bytes;
    std::optional<qint64> tooLargeSize;
    QString error; // empty on success
};

LocalOutcome readLocalFile(const QString& path, std::optional<qint64> maxBytes) {
    LocalOutcome outcome;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return outcome;
    }
    const qint64 size = file.size();
    if (maxBytes && size > *maxBytes) {
        outcome.tooLargeSize = size;
        return outcome;
    }
    outcome.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        outcome.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return outcome;
}

// Copies through a save file, so that a failed copy leaves nothing at `target`.
LocalOutcome copyLocalFile(const QString& source, const QString& target, qint64 maxBytes) {
    LocalOutcome outcome;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        outcome.error = QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
        return outcome;
    }
    if (in.size() > maxBytes) {
        outcome.tooLargeSize = in.size();
        return outcome;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        outcome.error = QStringLiteral("Cannot create the folder of ") + target;
        return outcome;
    }
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        outcome.error = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        return outcome;
    }
    QByteArray block;
    while (!(block = in.read(kCopyBlock)).isEmpty()) {
        if (out.write(block) != block.size()) {
            outcome.error = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
            return outcome;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        outcome.error = QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
        return outcome;
    }
    if (!out.commit())
        outcome.error = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
    return outcome;
}

void throwIfFailed(const LocalOutcome& outcome, std::optional<qint64> maxBytes) {
    if (outcome.tooLargeSize)
        throw FileTooLargeException(*outcome.tooLargeSize, *maxBytes);
    if (!outcome.error.isEmpty())
        throw KestroError(outcome.error);
}

// A cancelled load stops at its next step and delivers nothing, even when the step it waited for
// (the source manager, the adapter, a local read) took no notice of the token. It fails as a
// cancelled HTTP request does, so callers see one kind of cancellation.
void throwIfCancelled(const std::optional<CancelToken>& token, const QString& sourceId,
                      const QString& path) {
    if (!token || !token->isCancelled())
        return;
    HttpException failure(HttpErrorKind::cancel,
                          QStringLiteral("Load cancelled (%1): %2 of source %3")
                              .arg(token->reason(), path, sourceId),
                          HttpRequest{});
    failure.cancelReason = token->reason();
    throw failure;
}

// A copy that its step finished although the load was cancelled meanwhile must not stay behind.
void dropIfCancelled(const std::optional<CancelToken>& token, const QString& localPath,
                     const QString& sourceId, const QString& path) {
    if (!token || !token->isCancelled())
        return;
    QFile::remove(localPath);
    throwIfCancelled(token, sourceId, path);
}

// Cuts the connection between two tokens when the download is over.
struct ConnectionGuard {
    QMetaObject::Connection connection;
    ~ConnectionGuard() { QObject::disconnect(connection); }
};

} // namespace

FileTooLargeException::FileTooLargeException(qint64 size, qint64 maxBytes)
    : KestroError(QStringLiteral("FileTooLargeException: %1 bytes exceeds limit %2")
                      .arg(size)
                      .arg(maxBytes)),
      size_(size), maxBytes_(maxBytes) {}

UnsupportedSourceException::UnsupportedSourceException(QString message)
    : KestroError(QStringLiteral("UnsupportedSourceException: ") + message),
      message_(std::move(message)) {}

SourceBytesLoader::SourceBytesLoader(SourceManager& manager)
    : manager_(manager), http_([] {
          HttpClientOptions options;
          options.connectTimeout = std::chrono::seconds(20);
          options.receiveTimeout = std::chrono::seconds(30);
          return options;
      }()) {}

QCoro::Task<QByteArray> SourceBytesLoader::readBytes(QString sourceId, QString path,
                                                     std::optional<CancelToken> cancelToken,
                                                     std::optional<qint64> maxBytes) {
    throwIfCancelled(cancelToken, sourceId, path);
    const QString key = cacheKeyOf(sourceId, path);
    if (auto cached = cacheGet(key))
        co_return *cached;
    auto fetching = fetchBytes(sourceId, path, cancelToken, maxBytes);
    QByteArray bytes = co_await std::move(fetching);
    throwIfCancelled(cancelToken, sourceId, path);
    cachePut(key, bytes);
    co_return bytes;
}

QCoro::Task<QByteArray> SourceBytesLoader::fetchBytes(QString sourceId, QString path,
                                                      std::optional<CancelToken> cancelToken,
                                                      std::optional<qint64> maxBytes) {
    auto getting = manager_.getAdapter(sourceId);
    const std::shared_ptr<SourceAdapter> adapter = co_await std::move(getting);
    throwIfCancelled(cancelToken, sourceId, path);
    if (auto* readable = dynamic_cast<ByteReadable*>(adapter.get())) {
        auto reading = readable->readBytes(path, cancelToken);
        QByteArray bytes = co_await std::move(reading);
        if (maxBytes && bytes.size() > *maxBytes)
            throw FileTooLargeException(bytes.size(), *maxBytes);
        co_return bytes;
    }
    auto resolving = resolveHandle(adapter, sourceId, path);
    const PlaybackTarget target = co_await std::move(resolving);
    throwIfCancelled(cancelToken, sourceId, path);
    if (target.scheme == u"file") {
        auto reading = offUiThread(
            [file = target.url.toLocalFile(), maxBytes] { return readLocalFile(file, maxBytes); });
        const LocalOutcome outcome = co_await std::move(reading);
        throwIfFailed(outcome, maxBytes);
        co_return outcome.bytes;
    }
    if (target.scheme != u"http" && target.scheme != u"https")
        throw UnsupportedSourceException(unsupportedText("Cannot preview", target.scheme));

    QByteArray bytes;
    RangeSink sink;
    // Reserved once from the announced total, so the ranges never move the buffer.
    sink.begin = [&bytes](std::optional<qint64> total) {
        if (total) {
            bytes.reserve(*total);
            adviseHugePages(bytes);
        }
    };
    sink.write = [&bytes](const QByteArray& data) { bytes.append(data); };
    auto fetching = fetchRanges(http_, target.url, target.headers, cancelToken, maxBytes, sink);
    co_await std::move(fetching);
    co_return bytes;
}

QCoro::Task<> SourceBytesLoader::downloadToFile(QString sourceId, QString path, QString localPath,
                                                std::optional<CancelToken> cancelToken,
                                                qint64 maxBytes, ByteProgress onProgress) {
    auto getting = manager_.getAdapter(sourceId);
    const std::shared_ptr<SourceAdapter> adapter = co_await std::move(getting);
    throwIfCancelled(cancelToken, sourceId, path);
    if (auto* readable = dynamic_cast<ByteReadable*>(adapter.get())) {
        // An own token, so that an oversize can stop the adapter without cancelling the
        // caller's token.
        const CancelToken own;
        ConnectionGuard forward;
        if (cancelToken) {
            if (cancelToken->isCancelled()) {
                own.cancel(QStringLiteral("cancelled"));
            } else {
                forward.connection = QObject::connect(
                    cancelToken->notifier(), &detail::CancelTokenState::cancelRequested,
                    own.notifier(),
                    [own](const QString&) { own.cancel(QStringLiteral("cancelled")); });
            }
        }
        std::optional<FileTooLargeException> oversize;
        ByteProgress progress = [&oversize, own, maxBytes, onProgress](qint64 received,
                                                                       qint64 total) {
            const qint64 size = std::max(received, total);
            if (size > maxBytes && !oversize) {
                oversize.emplace(size, maxBytes);
                own.cancel(QStringLiteral("too large"));
            }
            if (onProgress && !oversize)
                onProgress(received, total);
        };
        try {
            auto downloading = readable->downloadToFile(path, localPath, own, progress);
            co_await std::move(downloading);
        } catch (const HttpException&) {
            if (oversize)
                throw *oversize;
            throw;
        }
        if (oversize) {
            // The adapter finished regardless; a refused copy must not stay behind.
            QFile::remove(localPath);
            throw *oversize;
        }
        dropIfCancelled(cancelToken, localPath, sourceId, path);
        co_return;
    }
    auto resolving = resolveHandle(adapter, sourceId, path);
    const PlaybackTarget target = co_await std::move(resolving);
    throwIfCancelled(cancelToken, sourceId, path);
    if (target.scheme == u"file") {
        auto copying = offUiThread([file = target.url.toLocalFile(), localPath, maxBytes] {
            return copyLocalFile(file, localPath, maxBytes);
        });
        const LocalOutcome outcome = co_await std::move(copying);
        throwIfFailed(outcome, maxBytes);
        dropIfCancelled(cancelToken, localPath, sourceId, path);
        co_return;
    }
    if (target.scheme != u"http" && target.scheme != u"https")
        throw UnsupportedSourceException(unsupportedText("Cannot download from", target.scheme));
    auto downloading = httpDownload(target.url, target.headers, localPath, cancelToken, maxBytes,
                                    std::move(onProgress));
    co_await std::move(downloading);
}

QCoro::Task<> SourceBytesLoader::httpDownload(QUrl url, HttpHeaders headers, QString localPath,
                                              std::optional<CancelToken> cancelToken,
                                              qint64 maxBytes, ByteProgress onProgress) {
    if (!QDir().mkpath(QFileInfo(localPath).absolutePath()))
        throw KestroError(QStringLiteral("Cannot create the folder of ") + localPath);
    // Written beside localPath and renamed over it only once the whole file is there; dropped
    // uncommitted on any failure, it leaves nothing behind.
    QSaveFile file(localPath);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw KestroError(QStringLiteral("Cannot write %1: %2").arg(localPath, file.errorString()));
    RangeSink sink;
    sink.write = [&file, &localPath](const QByteArray& data) {
        if (file.write(data) != data.size())
            throw KestroError(
                QStringLiteral("Cannot write %1: %2").arg(localPath, file.errorString()));
    };
    sink.progress = std::move(onProgress);
    auto fetching = fetchRanges(http_, url, headers, cancelToken, maxBytes, sink);
    co_await std::move(fetching);
    // The commit syncs the whole file to disk: for a large one, long enough to stall the UI.
    QFuture<bool> committing = offUiThread([saving = &file] { return saving->commit(); });
    if (!co_await std::move(committing))
        throw KestroError(QStringLiteral("Cannot write %1: %2").arg(localPath, file.errorString()));
}

QCoro::Task<PreviewFile> SourceBytesLoader::resolveLocalFile(QString sourceId, QString path,
                                                             std::optional<CancelToken> cancelToken,
                                                             ByteProgress onProgress) {
    auto getting = manager_.getAdapter(sourceId);
    const std::shared_ptr<SourceAdapter> adapter = co_await std::move(getting);
    throwIfCancelled(cancelToken, sourceId, path);
    if (dynamic_cast<ByteReadable*>(adapter.get())) {
        // The adapter's own copy knows no limit; the capped one stops it at 400 MiB.
        const QString target = tempPathFor(sourceId, path);
        auto downloading =
            downloadToFile(sourceId, path, target, cancelToken, kPreviewLimit, onProgress);
        co_await std::move(downloading);
        co_return PreviewFile{target, true};
    }
    auto resolving = resolveHandle(adapter, sourceId, path);
    const PlaybackTarget resolved = co_await std::move(resolving);
    throwIfCancelled(cancelToken, sourceId, path);
    if (resolved.scheme == u"file")
        co_return PreviewFile{resolved.url.toLocalFile(), false};
    if (resolved.scheme != u"http" && resolved.scheme != u"https")
        throw UnsupportedSourceException(unsupportedText("Cannot preview", resolved.scheme));
    const QString target = tempPathFor(sourceId, path);
    auto downloading = httpDownload(resolved.url, resolved.headers, target, cancelToken,
                                    kPreviewLimit, std::move(onProgress));
    co_await std::move(downloading);
    co_return PreviewFile{target, true};
}

QString SourceBytesLoader::previewDirectory() {
    return QDir(AppStorage::privateTempDirectory()).filePath(kPreviewFolderName);
}

QCoro::Task<> SourceBytesLoader::clearTempFiles() {
    QString failure;
    try {
        auto removing = offUiThread([folder = previewDirectory()]() -> QString {
            QDir dir(folder);
            if (!dir.exists() || dir.removeRecursively())
                return {};
            return QStringLiteral("cannot remove ") + folder;
        });
        failure = co_await std::move(removing);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        fileLog().warning(kSourceBytesLoaderTag,
                          QStringLiteral("clearTempFiles failed: ") + failure);
}

std::optional<QByteArray> SourceBytesLoader::cacheGet(const QString& key) {
    const auto found = cacheIndex_.constFind(key);
    if (found == cacheIndex_.constEnd())
        return std::nullopt;
    cache_.splice(cache_.end(), cache_, found.value());
    return found.value()->second;
}

void SourceBytesLoader::cachePut(const QString& key, const QByteArray& bytes) {
    if (bytes.size() > kCacheCapacity)
        return;
    if (const auto found = cacheIndex_.constFind(key); found != cacheIndex_.constEnd()) {
        cachedBytes_ -= found.value()->second.size();
        cache_.erase(found.value());
        cacheIndex_.erase(found);
    }
    cache_.emplace_back(key, bytes);
    cacheIndex_.insert(key, std::prev(cache_.end()));
    cachedBytes_ += bytes.size();
    while (cachedBytes_ > kCacheCapacity && !cache_.empty()) {
        const CacheEntry& oldest = cache_.front();
        cachedBytes_ -= oldest.second.size();
        cacheIndex_.remove(oldest.first);
        cache_.pop_front();
    }
}

const Provider<SourceBytesLoader> sourceBytesLoaderProvider{
    "sourceBytesLoaderProvider", [](ProviderContainer& container) {
        return std::make_shared<SourceBytesLoader>(container.read(sourceManagerProvider));
    }};

} // namespace kestro
