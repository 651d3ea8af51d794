// Feeds arbitrary text behind a user's URL to the stream-type detector: it must never crash or
// hang, fail only with its documented error, and answer with a result that holds together.

#include <QUrl>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "domain/sources/m3u8/m3u8_parser.h"
#include "domain/sources/m3u8/m3u8_type_detector.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::array<QString, 5> urls{
        QStringLiteral("http://127.0.0.1:8080/live/channels.m3u8"),
        QStringLiteral("https://127.0.0.1/hls/master.m3u8?token=abc"),
        QStringLiteral("rtmp://127.0.0.1/app/stream"),
        QStringLiteral("no url at all"),
        QString(),
    };
    static const std::array<std::optional<QString>, 4> baseUrls{
        std::nullopt,
        QStringLiteral("http://127.0.0.1/redirected/index.m3u8"),
        QStringLiteral("relative/base/"),
        QStringLiteral("http://[::1"),
    };
    fuzz::InputReader input(data, size);
    const QString& url = urls[input.choice(urls.size())];
    const std::optional<QString>& baseUrl = baseUrls[input.choice(baseUrls.size())];
    const QStringList lines = fuzz::fieldsOf(input.rest());
    const QString content = lines.join(QLatin1Char('\n'));

    M3u8DetectionResult result;
    try {
        result = M3u8TypeDetector::detect(content, url, baseUrl);
    } catch (const PlaylistFormatError&) {
        require(content.contains(QStringLiteral("FRAME-RATE=")));
        return 0;
    }
    require(result.originalUrl == url);
    require(result.iptvPlaylist.has_value() == (result.type == M3u8ContentType::iptvPlaylist));
    if (result.iptvPlaylist) {
        require(!result.iptvPlaylist->channels.isEmpty());
        require(result.suggestedName == result.iptvPlaylist->name);
    }
    require(result.hlsVariants.isEmpty() || result.type == M3u8ContentType::hlsMasterPlaylist);
    // Against an absolute address every variant has one; QUrl resolves some URIs against a
    // relative base to nothing, and no fetched playlist has a relative base.
    const bool absoluteBase = !QUrl(baseUrl.value_or(url)).isRelative();
    for (qsizetype i = 0; i < result.hlsVariants.size(); ++i) {
        const HlsVariant& variant = result.hlsVariants[i];
        require((!absoluteBase || !variant.url.isEmpty()) && variant.bandwidth >= 0);
        require(i == 0 || result.hlsVariants[i - 1].bandwidth >= variant.bandwidth);
        require(!variant.frameRate || std::isfinite(*variant.frameRate));
        variant.displayLabel();
    }
    require(M3u8DetectionResult::fromJson(result.toJson()) == result);

    // The lines as redirect locations: following them never fails.
    QList<QUrl> redirects;
    for (const QString& line : lines.mid(0, 4))
        redirects << QUrl(line);
    M3u8TypeDetector::finalUrlAfterRedirects(url, redirects);
    return 0;
}
