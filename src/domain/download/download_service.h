#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/network/cancel_token.h"
#include "core/network/http_client.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// What a transfer fetches: the URL and the headers its source sends with it.
struct DownloadTarget {
    QUrl url;
    HttpHeaders headers;
    // Header names among `headers` that carry a secret, kept from other origins.
    QStringList secretHeaders;
};

// Moves one download's bytes from an HTTP URL into "<path>.download" and renames it to the
// final path once complete, resuming with Range from the partial file's length. Each chunk is
// written to the file before the next is read, so a killed process loses nothing it reported;
// the partial's validator (ETag or Last-Modified, "<path>.download.validator") goes with every
// resumed request as If-Range, so a file changed on the server starts over instead of being
// spliced onto old bytes. Runs on the UI loop; a pause flag and a cancel token per id.
class DownloadService {
public:
    std::function<void(const QString& id, qint64 downloaded, qint64 total, double progress)>
        onProgress;
    std::function<void(const QString& id)> onComplete;
    std::function<void(const QString& id, const QString& message)> onError;

    // The 1 s waits between empty answers run on `timers` (QTimer when empty).
    explicit DownloadService(CancellableTimerStarter timers = {});
    ~DownloadService();

    // True when the file is complete under `localPath`; false when paused, cancelled or
    // failed (failures reported through onError). `knownTotal` is the size the record holds:
    // without a validator a different total from the server restarts from 0, and a final file
    // of that size with no partial beside it completes without a request.
    QCoro::Task<bool> downloadFile(QString id, QString localPath, DownloadTarget target,
                                   std::optional<qint64> knownTotal = std::nullopt);

    void pauseDownload(const QString& id);
    // Cancels the id's running transfer ("User cancelled") and drops its token and flag.
    void cancelDownload(const QString& id);
    bool isTransferring(const QString& id) const { return cancelTokens_.contains(id); }
    // Deletes the partial file of `localPath` and its validator.
    static void cleanupTempFile(const QString& localPath);
    static QString validatorPath(const QString& localPath);
    // Cancels every transfer ("Service disposed").
    void dispose();

    static constexpr std::chrono::milliseconds connectTimeout{30'000};
    static constexpr std::chrono::milliseconds receiveTimeout{7'200'000};
    static constexpr int maxRedirects = 5;

private:
    struct Transfer;
    QCoro::Task<bool> run(std::shared_ptr<Transfer> transfer);
    void forget(const QString& id);

    HttpClient http_;
    CancellableTimerStarter timers_;
    // Transfers still awaiting when the service goes end without touching it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::map<QString, CancelToken> cancelTokens_;
    std::map<QString, bool> pausedFlags_;
};

} // namespace kestro
