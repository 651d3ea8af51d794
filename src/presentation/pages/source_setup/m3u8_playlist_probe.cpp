/*
 * Fetches the URL from the form's fields, classifies the body and turns the outcome into one
 * M3u8ProbeResult. The request comes first and can be cut short from its header callback. The body
 * then moves to a pool thread, where it is decoded and summarized, and the closing switch maps the
 * detected type to a message, a suggested name and, for a channel list, its summary. A failure at
 * any of these steps returns early, with succeeded still false.
 */
#include "presentation/pages/source_setup/m3u8_playlist_probe.h"

#include "core/localization/texts.h"
#include "core/network/cancel_token.h"
#include "core/network/http_client.h"
#include "domain/sources/m3u8/caching_m3u8_adapter.h"
#include "domain/sources/m3u8/playlist_charset.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

QThreadPool& probeThreads() {
    return threadPool(QStringLiteral("PlaylistProbe"), 1);
}

M3u8ProbeResult failed(const QString& reason) {
    M3u8ProbeResult result;
    result.message = trId("m3u8.failed", {reason});
    return result;
}

// The form's own failures read as "Exception: " + their message, as the adapter's do.
M3u8ProbeResult failedPlainly(const QString& message) {
    return failed(M3u8AdapterError(message).textForm());
}

} // namespace

bool isStreamContentType(const QString& contentType) {
    // Parameters and case are dropped first, so "Video/MP2T; charset=x" is judged as "video/mp2t"
    // and counts as a stream.
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (!type.startsWith(u"video/") && !type.startsWith(u"audio/"))
        return false;
    // HLS playlists can carry an audio type too: "audio/x-mpegurl" passes the prefix test above
    // and is excluded here, so its body is still read.
    return !type.contains(u"mpegurl");
}

QCoro::Task<M3u8ProbeResult> probeM3u8Playlist(M3u8FormFields fields) {
    const M3u8Config config = m3u8TestConfig(fields);
    const QString url = config.playlistUrl;
    HttpClient client(CachingM3u8Adapter::clientOptionsFor(config));
    const CancelToken cancel;
    bool stream = false;
    HttpRequest request;
    request.url = QUrl(url);
    request.cancelToken = cancel;
    request.secretHeaders = CachingM3u8Adapter::secretHeadersOf(config);
    // The callback writes to stream by reference, which holds because this coroutine's frame stays
    // alive while the send is awaited.
    request.onHeaders = [&stream, cancel](const HttpResponse& response) {
        if (isStreamContentType(response.headers.value(QStringLiteral("content-type")).value_or(QString()))) {
            stream = true;
            cancel.cancel(QStringLiteral("a stream, not a playlist"));
        }
    };
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = client.send(std::move(request));
        response = co_await std::move(sending);
    } catch (const HttpException&) {
        // The flag tells the form's own cancel from a network failure, so the user reads that the
        // content was not recognized, not that a request was cancelled.
        if (stream)
            co_return failedPlainly(trId("m3u8.unrecognized"));
        // In the user's words: neither the exchange's status line nor its address.
        co_return failed(failureText(std::current_exception()));
    } catch (const std::exception&) {
        co_return failed(failureText(std::current_exception()));
    }
    if (response.body.isEmpty())
        co_return failedPlainly(QStringLiteral("Empty response"));

    M3u8DetectionSummary found;
    try {
        // The worker owns all it reads: the body is moved in, the content type and URL are copied.
        // The lambda is mutable because it moves the body on into the decoder.
        QCoro::Task<M3u8DetectionSummary> detecting =
            runOn(probeThreads(), [body = std::move(response.body),
                                   contentType = response.headers.value(QStringLiteral("content-type")),
                                   url]() mutable {
                // Read line by line from the bytes, which the reading gives back as it goes,
                // and counted: neither the decoded text nor the channels of a list of many
                // megabytes ever live whole.
                return M3u8TypeDetector::summarize(
                    PlaylistText::fromBytes(std::move(body), contentType), url);
            });
        found = co_await std::move(detecting);
    } catch (const std::exception& e) {
        co_return failed(QString::fromUtf8(e.what()));
    }

    // A reference into found, read by the switch and moved into the result at the end, so nothing
    // may read it after that move.
    M3u8DetectionResult& detection = found.detection;
    M3u8ProbeResult result;
    switch (detection.type) {
    case M3u8ContentType::iptvPlaylist:
        result.message = trId("m3u8.loaded");
        if (found.playlist && found.playlist->name && !found.playlist->name->isEmpty())
            result.suggestedName = cutSourceName(*found.playlist->name);
        result.playlist = std::move(found.playlist);
        break;
    case M3u8ContentType::hlsMasterPlaylist:
    case M3u8ContentType::hlsMediaPlaylist:
        result.message = trId("m3u8.directStream");
        if (detection.suggestedName && !detection.suggestedName->isEmpty())
            result.suggestedName = cutSourceName(*detection.suggestedName);
        break;
    case M3u8ContentType::unknown:
        // Returns before succeeded is set, so unrecognized content counts as a failure and carries
        // no detection.
        co_return failedPlainly(trId("m3u8.unrecognized"));
    }
    result.succeeded = true;
    result.detection = std::move(detection);
    co_return result;
}

} // namespace kestro
