/*
 * Fetches the poster and subtitle files that sit beside a downloaded video. Subtitles start from
 * the source's adapter: its playback info lists the streams, and those with a delivery URL are
 * fetched one after another. Posters and subtitles both end in saveBeside, which turns a caught
 * exception into an empty result, so one lost file does not stop the rest. The two static helpers
 * supply the extension and the language part of a subtitle's file name. The requests share one
 * HTTP client, which dispose closes.
 */
#include "domain/download/supplementary_download_service.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/logging/debug_console.h"
#include "domain/download/download_storage.h"
#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

using namespace std::chrono_literals;

// `what` completes the phrase "Error downloading ...", so callers pass a noun such as "subtitle".
// This only logs; the caller still has to choose its own fallback result.
void sideFileFailed(const QString& what, const std::exception& error) {
    debugConsole(QStringLiteral("SupplementaryDownload: Error downloading ") + what +
                 QStringLiteral(": ") + QString::fromUtf8(error.what()));
}

} // namespace

// Connecting may take 30 seconds and receiving 300, for posters and subtitles alike, as both go
// through this client.
SupplementaryDownloadService::SupplementaryDownloadService(ProviderContainer& registry)
    : registry_(registry),
      http_(HttpClientOptions{.connectTimeout = 30s, .receiveTimeout = 300s}) {}

void SupplementaryDownloadService::dispose() {
    http_.close(true);
}

QString SupplementaryDownloadService::subtitleExtension(const std::optional<QString>& codec,
                                                        const QString& deliveryUrl) {
    // A codec that matches no entry is not final: the delivery URL is tried next, exactly as if no
    // codec had been given.
    if (codec) {
        static const std::pair<const char*, const char*> byCodec[] = {
            {"ass", "ass"}, {"ssa", "ass"},  {"srt", "srt"}, {"subrip", "srt"},
            {"vtt", "vtt"}, {"webvtt", "vtt"}, {"pgs", "sup"}, {"hdmv_pgs", "sup"}};
        const QString lower = codec->toLower();
        // The match is by substring on the lowercased codec, and the first entry wins.
        // "hdmv_pgs_subtitle" contains "pgs" and gives "sup"; "SSA" gives "ass".
        for (const auto& [part, extension] : byCodec) {
            if (lower.contains(QLatin1String(part)))
                return QString::fromLatin1(extension);
        }
    }
    const QString url = deliveryUrl.toLower();
    // Looks for ".x" or "format=x" anywhere in the URL, so a query string after the extension does
    // no harm: "/Stream.vtt?a=1" gives "vtt". Unlike the codec table, "ssa" stays "ssa" here.
    for (const char* extension : {"srt", "ass", "ssa", "vtt", "sub", "idx"}) {
        const QString x = QString::fromLatin1(extension);
        if (url.contains(QLatin1Char('.') + x) || url.contains(QStringLiteral("format=") + x))
            return x;
    }
    return QStringLiteral("srt");
}

QString SupplementaryDownloadService::sanitizeLanguage(const QString& language) {
    static const QRegularExpression unsafe(QStringLiteral(R"([<>:"/\\|?*\s])"));
    static const QRegularExpression dashes(QStringLiteral("-+"));
    QString safe = language;
    // Replacing comes before collapsing, since one separator can leave several dashes: "English /
    // SDH" becomes "English---SDH", then "English-SDH". A leading space likewise ends up as a
    // leading dash, which the final trim does not remove.
    safe.replace(unsafe, QStringLiteral("-"));
    safe.replace(dashes, QStringLiteral("-"));
    return safe.trimmed();
}

QCoro::Task<std::optional<QString>>
SupplementaryDownloadService::downloadEmbyThumbnail(QString imageUrl, QString localPath) {
    HttpRequest request;
    request.url = QUrl(imageUrl);
    request.headers.set(QStringLiteral("Accept"), QStringLiteral("image/*"));
    QCoro::Task<std::optional<QString>> saving =
        saveBeside(std::move(request), localPath, QStringLiteral("poster.jpg"),
                   QStringLiteral("thumbnail"));
    co_return co_await std::move(saving);
}

// The strings are taken by value because a coroutine can outlive its caller's arguments; copies in
// its frame stay valid across the await.
QCoro::Task<std::optional<QString>> SupplementaryDownloadService::saveBeside(HttpRequest request,
                                                                            QString localPath,
                                                                            QString fileName,
                                                                            QString what) {
    try {
        // absolutePath is the folder that holds the video, so "/media/Film.mkv" with "poster.jpg"
        // gives "/media/poster.jpg". Creating the folder happens inside the try, so an exception
        // there also ends as an empty result.
        const QString target = QFileInfo(localPath).absolutePath() + QLatin1Char('/') + fileName;
        DownloadStorage::ensureDirectoryExists(target);
        QCoro::Task<HttpResponse> saving = http_.download(std::move(request), target);
        co_await std::move(saving);
        co_return target;
    } catch (const std::exception& error) {
        sideFileFailed(what, error);
    }
    co_return std::nullopt;
}

QCoro::Task<QStringList> SupplementaryDownloadService::downloadEmbySubtitles(QString sourcePath,
                                                                            QString sourceId,
                                                                            QString localPath) {
    // Declared outside the try so that an exception part way through still returns the paths
    // already written.
    QStringList written;
    try {
        QCoro::Task<std::shared_ptr<SourceAdapter>> finding =
            registry_.read(sourceManagerProvider).getAdapter(sourceId);
        // The shared pointer stays in the coroutine frame and keeps the adapter alive while the
        // raw `server` pointer is used across the awaits below.
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(finding);
        // The cast gives null both for a null adapter and for one of another kind, so one check
        // covers the two.
        auto* server = dynamic_cast<MediaServerAdapterBase*>(adapter.get());
        if (!server) {
            debugConsole(QStringLiteral("SupplementaryDownload: Not a media-server adapter"));
            co_return written;
        }
        QCoro::Task<EmbyPlaybackInfo> asking = server->getPlaybackInfo(sourcePath);
        const EmbyPlaybackInfo info = co_await std::move(asking);
        if (info.mediaSources.empty()) {
            debugConsole(QStringLiteral("SupplementaryDownload: No media source found"));
            co_return written;
        }
        const std::optional<QString> token = server->client().config().accessToken;
        const QString serverUrl = server->client().serverBaseUrl();
        // Only the first media source is read, which is why the empty check above must come first.
        // The stream references stay valid across the awaits because `info` lives in this frame.
        for (const EmbyMediaStream& stream : info.mediaSources.front().mediaStreams) {
            // Embedded streams have no delivery URL and stay in the video.
            if (stream.type != QStringLiteral("Subtitle") || !stream.deliveryUrl)
                continue;
            // Falls back from language to display title to "unknown". A display title may hold
            // spaces or slashes, which downloadSubtitle cleans before using it in a name.
            const QString language =
                stream.language.value_or(stream.displayTitle.value_or(QStringLiteral("unknown")));
            QCoro::Task<std::optional<QString>> fetching =
                downloadSubtitle(token, stream.codec, language, serverUrl, stream.index,
                                 *stream.deliveryUrl, localPath);
            // A subtitle that failed has already been logged and is simply left out; the loop goes
            // on with the next stream.
            if (const std::optional<QString> path = co_await std::move(fetching))
                written.append(*path);
        }
    } catch (const std::exception& error) {
        sideFileFailed(QStringLiteral("Emby subtitles"), error);
    }
    co_return written;
}

QCoro::Task<QStringList> SupplementaryDownloadService::downloadSmbSubtitles(QString, QString,
                                                                           QString) {
    debugConsole(QStringLiteral("SupplementaryDownload: Not an SMB adapter"));
    co_return QStringList();
}

QCoro::Task<std::optional<QString>> SupplementaryDownloadService::downloadSubtitle(
    std::optional<QString> token, std::optional<QString> codec, QString language,
    QString serverUrl, int index, QString deliveryUrl, QString localPath) {
    // completeBaseName cuts only the last suffix, so "Film.2020.mkv" yields "Film.2020". The
    // assembled name is sanitized once more as a whole, because the base name and extension have
    // not been through sanitizeLanguage.
    const QString fileName = DownloadStorage::sanitizeFileName(
        subtitleSidecarFileName(QFileInfo(localPath).completeBaseName(), sanitizeLanguage(language),
                                index, subtitleExtension(codec, deliveryUrl)));
    // A relative delivery URL is appended to the server URL as it stands, with no slash added
    // between them.
    const QUrl url(deliveryUrl.startsWith(QStringLiteral("http")) ? deliveryUrl
                                                                  : serverUrl + deliveryUrl);
    HttpRequest request;
    request.url = url;
    // An absolute delivery URL of another host must not receive the server's token.
    if (token && !token->isEmpty() && sameOrigin(url, QUrl(serverUrl))) {
        request.headers.set(QStringLiteral("X-Emby-Token"), *token);
        request.secretHeaders = {QStringLiteral("X-Emby-Token")};
    }
    QCoro::Task<std::optional<QString>> saving =
        saveBeside(std::move(request), localPath, fileName, QStringLiteral("subtitle"));
    co_return co_await std::move(saving);
}

} // namespace kestro
