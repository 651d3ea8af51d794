/*
 * Transfers one file over HTTP into a partial file beside its destination and renames it when it
 * is whole. The outer coroutine turns failures into an error callback; the inner one probes the
 * size, then asks for the remaining range again and again until the file is complete, paused,
 * cancelled or failed. Both work on one shared transfer record, which the response callbacks also
 * update. Pausing sets a flag that the loop and the chunk handler read, while cancelling goes
 * through a token given to each request. A small validator file beside the partial lets a later
 * resume find out whether the server's file has changed.
 */
#include "domain/download/download_service.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/logging/debug_console.h"
#include "domain/download/download_failure.h"
#include "domain/download/download_storage.h"
#include "toolkit/async/delay.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

using namespace std::chrono_literals;

// The shortest time between two progress reports from arriving chunks; the final report does not
// wait for it.
constexpr auto kProgressInterval = 1000ms;
constexpr auto kEmptyAnswerWait = 1000ms;
// Counts empty answers in a row: any answer with bytes starts the count again.
constexpr int kEmptyAnswersToFinish = 3;

// Thrown from the body's chunk handler to stop the stream at a pause; the client wraps it.
struct TransferPaused {};

// The partial file, written without a buffer of our own: what a write returned is in the
// kernel, so a killed process resumes from exactly the bytes it had.
class PartialFile {
public:
    PartialFile() = default;
    // The object owns its descriptor; a copy would close the same descriptor a second time.
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile() { close(); }

    void open(const QString& path, bool truncate) {
        close();
        // Kept bytes are continued by appending, while a fresh start empties the file as it is
        // opened. The caller's position must match this choice.
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
        fd_ = ::open(QFile::encodeName(path).constData(), flags, 0644);
        if (fd_ < 0)
            throw KestroError(QStringLiteral("Cannot open the download file: ") +
                              QString::fromLocal8Bit(std::strerror(errno)));
    }
    void truncate() {
        if (::ftruncate(fd_, 0) != 0)
            throw KestroError(QStringLiteral("Cannot truncate the download file: ") +
                              QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The kernel may take only part of the data: if it accepts 4 of 10 bytes, the pointer moves on
    // by 4 and the remaining 6 are tried again. An interrupted call is repeated, and a result of 0
    // counts as a failure so that the loop cannot spin forever.
    void write(const QByteArray& data) {
        const char* at = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, at, static_cast<size_t>(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw KestroError(QStringLiteral("Cannot write the download file: ") +
                                  QString::fromLocal8Bit(std::strerror(errno)));
            at += written;
            left -= written;
        }
    }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        // Resetting the descriptor makes a second close do nothing; the loop closes the file on
        // its own exits, and the destructor calls this again.
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A strong ETag, else Last-Modified: what If-Range may carry.
std::optional<QString> validatorOf(const HttpResponse& response) {
    // A weak tag, marked by "W/", is passed over and the modification date is tried instead.
    if (const auto etag = response.headers.value(QStringLiteral("ETag"));
        etag && !etag->trimmed().isEmpty() && !etag->trimmed().startsWith(QStringLiteral("W/")))
        return etag->trimmed();
    if (const auto modified = response.headers.value(QStringLiteral("Last-Modified"));
        modified && !modified->trimmed().isEmpty())
        return modified->trimmed();
    return std::nullopt;
}

// A missing, unreadable or blank file all give none, and the resume then goes without If-Range.
std::optional<QString> readValidator(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void writeValidator(const QString& path, const std::optional<QString>& validator) {
    // An answer without a validator removes the stored one, which would otherwise describe bytes
    // that are no longer in the partial.
    if (!validator) {
        QFile::remove(path);
        return;
    }
    // QSaveFile replaces the target only on commit, so a kill midway leaves no half-written
    // validator. A failure is only logged and the transfer goes on.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(validator->toUtf8()) < 0 || !file.commit())
        debugConsole(QStringLiteral("[DownloadService] Could not keep the validator: ") + path);
}

// A missing file has length 0, so no partial and an empty one both mean a start from the first
// byte.
qint64 fileLength(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

} // namespace

// What one transfer's coroutines and callbacks share, held by shared pointer so that it outlives
// whichever of them ends first. The position is both the number of bytes in the partial and the
// offset to ask for next.
struct DownloadService::Transfer {
    QString id;
    QString localPath;
    DownloadTarget target;
    std::optional<qint64> knownTotal;
    CancelToken token;
    PartialFile file;
    qint64 position = 0;
    // 0 means the size is unknown.
    qint64 total = 0;
    // This and the status below describe the current GET alone and are reset before each one.
    qint64 answerBytes = 0;
    int answerStatus = 0;
    std::chrono::microseconds lastReport{0};
};

DownloadService::DownloadService(CancellableTimerStarter timers)
    : http_(HttpClientOptions{.connectTimeout = connectTimeout,
                              .receiveTimeout = receiveTimeout,
                              .followRedirects = true,
                              .maxRedirects = maxRedirects}),
      timers_(std::move(timers)) {}

DownloadService::~DownloadService() {
    dispose();
}

QString DownloadService::validatorPath(const QString& localPath) {
    return DownloadStorage::getTempPath(localPath) + QStringLiteral(".validator");
}

// Both files go together: a validator means nothing without the bytes it describes.
void DownloadService::cleanupTempFile(const QString& localPath) {
    QFile::remove(DownloadStorage::getTempPath(localPath));
    QFile::remove(validatorPath(localPath));
}

void DownloadService::pauseDownload(const QString& id) {
    // Only sets the flag. The transfer sees it at its next chunk or its next round, and the
    // partial stays for a resume.
    pausedFlags_[id] = true;
}

// Stops the transfer but leaves its files; removing them is the work of cleanupTempFile.
void DownloadService::cancelDownload(const QString& id) {
    if (const auto found = cancelTokens_.find(id); found != cancelTokens_.end())
        found->second.cancel(QStringLiteral("User cancelled"));
    cancelTokens_.erase(id);
    pausedFlags_.erase(id);
}

void DownloadService::dispose() {
    // Copies: cancelling resumes transfers that forget their own entries.
    const std::map<QString, CancelToken> tokens = cancelTokens_;
    cancelTokens_.clear();
    pausedFlags_.clear();
    for (const auto& [id, token] : tokens)
        token.cancel(QStringLiteral("Service disposed"));
}

void DownloadService::forget(const QString& id) {
    cancelTokens_.erase(id);
    pausedFlags_.erase(id);
}

// Answers true only for a completed file. False covers pause, cancellation and failure alike, and
// only a failure also calls onError.
QCoro::Task<bool> DownloadService::downloadFile(QString id, QString localPath,
                                                DownloadTarget target,
                                                std::optional<qint64> knownTotal) {
    // The service may be destroyed while the coroutine waits. Once this pointer has expired, no
    // member may be touched, so it is tested after each wait.
    const std::weak_ptr<int> alive = alive_;
    auto transfer = std::make_shared<Transfer>();
    transfer->id = id;
    transfer->localPath = localPath;
    transfer->target = std::move(target);
    transfer->knownTotal = knownTotal;
    std::optional<QString> failure;
    // A newer transfer of the same id keeps its own token.
    const auto forgetOwnToken = [this, &id, &transfer] {
        // Tokens are compared by their notifier. If the id was paused and started again, the map
        // holds the newer transfer's token, and erasing by id alone would take away its means of
        // cancelling.
        if (const auto found = cancelTokens_.find(id);
            found != cancelTokens_.end() && found->second.notifier() == transfer->token.notifier())
            forget(id);
    };
    try {
        const bool done = co_await run(transfer);
        // A paused transfer ends here with its token still held, which would keep its resume
        // from ever starting: the queue skips an id it thinks is transferring.
        if (!done && !alive.expired())
            forgetOwnToken();
        co_return done;
    } catch (const DownloadFailedException& error) {
        debugConsole(QStringLiteral("[DownloadService] ") + id + QStringLiteral(" failed: ") +
                     nameOf(error.failure) + QStringLiteral(" (") +
                     error.detail.value_or(QString()) + QLatin1Char(')'));
        // The user gets the translated text; the detail went to the console only.
        failure = userMessage(error.failure);
    } catch (const HttpException& error) {
        failure = error.message().isEmpty() ? QStringLiteral("Download failed") : error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // A failure thrown from the loop leaves the file open, so it is closed here, before anyone
    // hears of the error.
    transfer->file.close();
    if (alive.expired())
        co_return false;
    // The id is released before the callback, so a handler that starts it again does not find the
    // failed transfer's entry.
    forgetOwnToken();
    if (onError)
        onError(id, *failure);
    co_return false;
}

// Answers true when the file is complete and false when the transfer stopped without an error:
// paused, cancelled or the service gone. Real failures are thrown for downloadFile to report.
QCoro::Task<bool> DownloadService::run(std::shared_ptr<Transfer> t) {
    const std::weak_ptr<int> alive = alive_;
    const QString scheme = t->target.url.scheme().toLower();
    // Only HTTP: Qt would copy a file URL, and a local folder's file needs no download.
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        throw KestroError(QStringLiteral("Unsupported protocol: ") + scheme);
    DownloadStorage::ensureDirectoryExists(t->localPath);
    const QString partial = DownloadStorage::getTempPath(t->localPath);
    const QString validatorFile = validatorPath(t->localPath);

    // Killed between the final rename and the stored completion: the file is whole already.
    if (!QFileInfo::exists(partial) && t->knownTotal && *t->knownTotal > 0 &&
        DownloadStorage::fileExists(t->localPath) && fileLength(t->localPath) == *t->knownTotal) {
        // Sends the same closing callbacks as a normal transfer, so the queue can store the
        // completion it missed. The length must equal the known total, and an existing partial
        // rules this path out.
        forget(t->id);
        if (onProgress)
            onProgress(t->id, *t->knownTotal, *t->knownTotal, 1.0);
        if (onComplete)
            onComplete(t->id);
        co_return true;
    }

    // The resume point is the partial's real length on disk, not a stored count that may lag
    // behind it.
    t->position = fileLength(partial);
    // Registered before the first wait, so a cancel during the size probe already reaches this
    // transfer.
    cancelTokens_[t->id] = t->token;
    // Clears the flag a previous pause of this id left behind; otherwise a resume would stop at
    // once.
    pausedFlags_[t->id] = false;
    const auto paused = [this, t] {
        const auto found = pausedFlags_.find(t->id);
        // A missing entry means not paused, since cancelling removes the flag altogether.
        return found != pausedFlags_.end() && found->second;
    };
    HttpHeaders baseHeaders;
    for (const auto& [name, value] : t->target.headers.entries())
        baseHeaders.set(name, value);
    // Qt would inflate a compressed body, and then offsets stop being file offsets.
    baseHeaders.set(QStringLiteral("Accept-Encoding"), QStringLiteral("identity"));

    // Size probe; any failure but a cancellation leaves the total unknown.
    try {
        HttpRequest head;
        head.method = "HEAD";
        head.url = t->target.url;
        head.headers = baseHeaders;
        head.cancelToken = t->token;
        head.secretHeaders = t->target.secretHeaders;
        QCoro::Task<HttpResponse> probing = http_.send(std::move(head));
        const HttpResponse answer = co_await std::move(probing);
        if (alive.expired())
            co_return false;
        // The total in Content-Range is preferred, because a Content-Length may count only the
        // part being sent.
        if (const auto total = totalOfContentRange(answer.headers.value(QStringLiteral("Content-Range"))))
            t->total = *total;
        else if (const auto length = answer.headers.value(QStringLiteral("Content-Length"))) {
            bool ok = false;
            const qint64 value = length->trimmed().toLongLong(&ok);
            // An unreadable length is treated like a missing one, and the first GET may still
            // supply the total.
            t->total = ok ? value : 0;
        }
    } catch (const HttpException& error) {
        // The file is not open yet, so a cancelled probe can leave without closing anything.
        if (alive.expired() || (error.kind == HttpErrorKind::cancel && t->token.isCancelled()))
            co_return false;
        t->total = 0;
    }

    // A stored validator matters only when there are bytes to continue.
    std::optional<QString> validator = t->position > 0 ? readValidator(validatorFile) : std::nullopt;
    // Without a validator a changed size is the only sign of a changed file.
    if (t->position > 0 && !validator && t->knownTotal && *t->knownTotal > 0 && t->total > 0 &&
        t->total != *t->knownTotal)
        t->position = 0;
    // A partial longer than the server's file cannot be its beginning: 700 bytes kept against a
    // total of 500 start over. With exactly 500 the position stands, and the loop ends before
    // sending a GET.
    if (t->total > 0 && t->total < t->position)
        t->position = 0;
    t->file.open(partial, t->position == 0);
    if (t->position == 0)
        QFile::remove(validatorFile);

    // Starts the interval now, so the first chunk report comes a full interval later at the
    // earliest.
    t->lastReport = Clock::instance().monotonic();
    int emptyAnswers = 0;
    const auto report = [this, t](double progress) {
        if (onProgress)
            onProgress(t->id, t->position, t->total, progress);
    };
    // Each round sends one GET for everything from the current position on. Pause and cancellation
    // are looked at first, which also catches those that arrived during the wait after an empty
    // answer.
    while (true) {
        if (paused()) {
            t->file.close();
            co_return false;
        }
        if (t->token.isCancelled()) {
            t->file.close();
            co_return false;
        }
        // With an unknown total this never applies, and the loop relies on a complete 200 or on
        // repeated empty answers to end.
        if (t->total > 0 && t->position >= t->total)
            break;

        HttpRequest get;
        get.url = t->target.url;
        get.headers = baseHeaders;
        // With 500 bytes in the partial this asks for "bytes=500-", the rest of the file without
        // an upper end.
        get.headers.set(QStringLiteral("Range"),
                        QStringLiteral("bytes=%1-").arg(t->position));
        // If the file is unchanged the server sends the range; otherwise it sends the whole new
        // file with status 200.
        if (t->position > 0 && validator)
            get.headers.set(QStringLiteral("If-Range"), *validator);
        get.cancelToken = t->token;
        get.secretHeaders = t->target.secretHeaders;
        t->answerBytes = 0;
        t->answerStatus = 0;
        // Settles where the body belongs before its bytes are written; throwing here ends the
        // request.
        get.onHeaders = [t, validatorFile](const HttpResponse& answer) {
            t->answerStatus = answer.status;
            const auto contentRange = answer.headers.value(QStringLiteral("Content-Range"));
            if (answer.status == 200 && t->position > 0) {
                // The range was ignored (or If-Range found the file changed): from byte 0.
                t->file.truncate();
                t->position = 0;
            } else if (answer.status == 206) {
                // A range starting at 400 when 500 was asked for would store 100 bytes twice, so
                // any other start is refused. At position 0 a missing range is accepted, as
                // nothing has been kept that it could damage.
                const std::optional<HttpContentRange> range = HttpContentRange::tryParse(contentRange);
                if (range && range->start != t->position)
                    throw DownloadFailedException(
                        DownloadFailure::rangeMismatch,
                        QStringLiteral("server sent bytes from %1, requested from %2")
                            .arg(range->start)
                            .arg(t->position));
                // Bytes of unknown place would be spliced onto the partial.
                if (!range && t->position > 0)
                    throw DownloadFailedException(
                        DownloadFailure::rangeMismatch,
                        QStringLiteral("no usable Content-Range at %1").arg(t->position));
            }
            // Only fills in a total the probe could not give; a known one is not replaced.
            if (t->total == 0)
                t->total = totalOfContentRange(contentRange).value_or(0);
            // Stored only with an answer that begins the file. A continued partial keeps the
            // validator its first bytes came with.
            if (t->position == 0)
                writeValidator(validatorFile, validatorOf(answer));
        };
        get.onChunk = [t, paused, report](const QByteArray& chunk) {
            // Checked before writing, so the refused chunk is neither stored nor counted and a
            // resume asks for it again.
            if (paused())
                throw TransferPaused{};
            t->file.write(chunk);
            // Advanced only after the write succeeded, which keeps the position equal to what the
            // file holds.
            t->position += chunk.size();
            t->answerBytes += chunk.size();
            const auto now = Clock::instance().monotonic();
            if (now - t->lastReport >= kProgressInterval) {
                t->lastReport = now;
                // Without a total no share can be worked out, so 0 is reported while the byte
                // count still grows.
                report(t->total > 0 ? double(t->position) / double(t->total) : 0.0);
            }
        };
        bool cut = false;
        try {
            QCoro::Task<HttpResponse> fetching = http_.send(std::move(get));
            co_await std::move(fetching);
        } catch (const HttpException& error) {
            if (alive.expired()) {
                t->file.close();
                co_return false;
            }
            // A rejected range or a failed write is the transfer's own failure.
            if (error.cause) {
                try {
                    // Only the pause is caught here. Any other cause leaves with its own type,
                    // which lets downloadFile tell a DownloadFailedException from a plain network
                    // error.
                    std::rethrow_exception(error.cause);
                } catch (const TransferPaused&) {
                    t->file.close();
                    co_return false;
                }
            }
            if (error.kind == HttpErrorKind::cancel) {
                t->file.close();
                co_return false;
            }
            // A connection that dropped after some bytes ends this answer; the next asks for
            // the rest.
            if (error.kind != HttpErrorKind::connectionError || t->answerBytes == 0)
                throw;
            // Remembers that the body broke off, so a 200 that ended early is not taken for the
            // whole file below.
            cut = true;
        }
        // An uncut 200 carried the entire file and there is nothing left to ask for, even when its
        // size was never known.
        if (t->answerStatus == 200 && !cut)
            break;
        if (t->answerBytes > 0) {
            emptyAnswers = 0;
            continue;
        }
        // The first and second empty answers are each followed by a wait; the third ends the loop,
        // and the size check below decides whether the file is whole.
        if (++emptyAnswers >= kEmptyAnswersToFinish)
            break;
        co_await delay(kEmptyAnswerWait, timers_);
        if (alive.expired())
            co_return false;
    }

    t->file.close();
    // Ending at 700 of 1000 bytes is a failure, but the partial stays and the next start continues
    // from 700. With an unknown total, what arrived is taken as complete.
    if (t->total > 0 && t->position < t->total)
        throw DownloadFailedException(
            DownloadFailure::incomplete,
            QStringLiteral("got %1 of %2 bytes").arg(t->position).arg(t->total));
    report(t->total > 0 ? double(t->position) / double(t->total) : 1.0);
    // Renaming comes before the completion callback, so a listener finds the file in its final
    // place. If the process dies in between, the check for a whole file at the start of run
    // completes it next time.
    if (!DownloadStorage::finalizeTempFile(t->localPath))
        throw DownloadFailedException(DownloadFailure::saveFailed,
                                      QStringLiteral("could not rename the temp file"));
    QFile::remove(validatorFile);
    // Released before onComplete, so the id no longer counts as transferring when the queue
    // reacts.
    forget(t->id);
    if (onComplete)
        onComplete(t->id);
    co_return true;
}

} // namespace kestro
