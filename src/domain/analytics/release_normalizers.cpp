/*
 * Reduces free-form player and platform values to short texts for analytics. Each function checks
 * its input against a fixed list, pattern or range and answers with a catch-all such as "unknown",
 * "other" or "none" for the rest, so unexpected text is not passed on. The functions are
 * independent and keep no state beyond constant tables and patterns; lowerTrimmed and snakeCase
 * are their shared helpers.
 */
#include "domain/analytics/release_normalizers.h"

#include <QRegularExpression>
#include <QStringList>

#include "domain/subtitle/mpv_video_output_path.h"

namespace kestro {

namespace {
QString lowerTrimmed(const std::optional<QString>& text) {
    // Absent and blank text both end up empty, so callers need a single isEmpty() test.
    return text ? text->trimmed().toLower() : QString();
}
} // namespace

QString playbackVoWire(const QString& pathName) {
    for (const MpvVideoOutputPath path :
         {MpvVideoOutputPath::videoPlaneEmbed, MpvVideoOutputPath::videoPlaneOsd,
          MpvVideoOutputPath::videoPlaneGpu, MpvVideoOutputPath::textureEmbed,
          MpvVideoOutputPath::textureOsd, MpvVideoOutputPath::textureGpu,
          MpvVideoOutputPath::textureDefault}) {
        // The path names come from toString, so "textureGpu" matches and gives "texture_gpu". A
        // path missing from the list above is reported as "unknown".
        if (toString(path) == QStringLiteral("MpvVideoOutputPath.") + pathName)
            return snakeCase(pathName);
    }
    return QStringLiteral("unknown");
}

// Puts an underscore before each capital: "videoPlaneOsd" gives "video_plane_osd". A leading
// capital gets one too, so names should start in lower case.
QString snakeCase(const QString& name) {
    QString wire;
    for (const QChar c : name) {
        if (c.isUpper())
            wire += QLatin1Char('_') + c.toLower();
        else
            wire += c;
    }
    return wire;
}

QString sanitizeEngineTag(const QString& tag) {
    // Needs two to four numeric parts: "v1.2" and "v1.2.3-beta.1" pass, while "v1", "1.2" and
    // "v1.2-Beta" become "unknown".
    static const QRegularExpression pattern(
        QStringLiteral("^v\\d+(\\.\\d+){1,3}(-[a-z0-9]+(\\.[a-z0-9]+)*)?$"));
    return pattern.match(tag).hasMatch() ? tag : QStringLiteral("unknown");
}

QString normalizeMinorVersion(const QString& version) {
    static const QRegularExpression development(QStringLiteral("^N-\\d+-g[0-9a-f]+"));
    static const QRegularExpression minor(
        QStringLiteral("(?:^|[^0-9.])v?(\\d{1,3})\\.(\\d{1,3})(?:\\.\\d+)?"));
    if (version.isEmpty())
        return QStringLiteral("unknown");
    // Tested first, because a development build is named by its revision and has no minor version
    // to extract.
    if (development.match(version).hasMatch())
        return QStringLiteral("git");
    // The number may not start inside a longer one: "mpv 0.38.0" gives "0.38", but "1234.5" gives
    // "unknown" instead of "234.5".
    const QRegularExpressionMatch match = minor.match(QLatin1Char(' ') + version);
    if (!match.hasMatch())
        return QStringLiteral("unknown");
    // Going through int drops leading zeros, so "7.01" and "7.1" are reported alike; three digits
    // at most can't overflow.
    return QString::number(match.captured(1).toInt()) + QLatin1Char('.') +
           QString::number(match.captured(2).toInt());
}

QString normalizeVideoCodec(const std::optional<QString>& codec) {
    static const QRegularExpression realVideo(QStringLiteral("^rv[1-6]0$"));
    const QString c = lowerTrimmed(codec);
    if (c.isEmpty())
        return QStringLiteral("none");
    const std::pair<QStringList, const char*> table[] = {
        {{"h264", "avc", "avc1"}, "h264"},
        {{"hevc", "h265", "hvc1", "hev1"}, "hevc"},
        {{"av1"}, "av1"},
        {{"vp9"}, "vp9"},
        {{"vp8"}, "vp8"},
        {{"mpeg2video", "mpeg2"}, "mpeg2"},
        {{"mpeg4"}, "mpeg4"},
        {{"vc1", "wmv3"}, "vc1"},
        {{"theora"}, "theora"},
        {{"realvideo"}, "realvideo"},
    };
    for (const auto& [names, wire] : table)
        if (names.contains(c))
            return QString::fromLatin1(wire);
    if (realVideo.match(c).hasMatch())
        return QStringLiteral("realvideo");
    return QStringLiteral("other");
}

QString normalizeHwdec(const std::optional<QString>& hwdec) {
    // The desktop decoders (VA-API, VDPAU, NVDEC, DRM) join the mobile ones.
    static const QStringList known = {"mediacodec", "mediacodec-copy", "videotoolbox",
                                      "videotoolbox-copy", "vaapi", "vaapi-copy", "vdpau",
                                      "vdpau-copy", "nvdec", "nvdec-copy", "drm", "drm-copy"};
    const QString h = lowerTrimmed(hwdec);
    if (h.isEmpty())
        return QStringLiteral("unknown");
    // "no" is a real answer, decoding without hardware, and is kept apart from "unknown" for a
    // missing value.
    if (h == QLatin1String("no"))
        return h;
    if (known.contains(h))
        return QString(h).replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("other");
}

QString normalizeAo(const std::optional<QString>& ao) {
    // "null" here is the name of an output and is reported as such; a missing value gives "none".
    static const QStringList known = {"audiotrack", "opensles", "audiounit", "coreaudio",
                                      "avfoundation", "null", "pulse", "pipewire", "alsa"};
    const QString a = lowerTrimmed(ao);
    if (a.isEmpty())
        return QStringLiteral("none");
    return known.contains(a) ? a : QStringLiteral("other");
}

QString bitDepthWire(std::optional<int> bitDepth) {
    if (!bitDepth || *bitDepth < 1)
        return QStringLiteral("unknown");
    // A depth of 9 or 16 is "other"; 0 and below count as "unknown".
    if (*bitDepth == 8 || *bitDepth == 10 || *bitDepth == 12)
        return QString::number(*bitDepth);
    return QStringLiteral("other");
}

QString tlsModeWire(const std::optional<QString>& mode) {
    static const QStringList known = {"verified",
                                      "unverifiedPolicy",
                                      "unverifiedUserOptOut",
                                      "unverifiedPlatformPending",
                                      "degradedBundleUnavailable",
                                      "degradedBundleRejected",
                                      "unencryptedHttp",
                                      "notApplicable"};
    // Matched without trimming or lowering, since snakeCase needs the capitals: "unencryptedHttp"
    // gives "unencrypted_http".
    return mode && known.contains(*mode) ? snakeCase(*mode) : QStringLiteral("unknown");
}

QString ttffBucket(std::optional<std::chrono::milliseconds> timeToFirstFrame) {
    using namespace std::chrono_literals;
    if (!timeToFirstFrame || *timeToFirstFrame < 0ms)
        return QStringLiteral("none");
    // Each lower bound belongs to its bucket: 1000 ms is 1_3s, 3000 ms is 3_10s and 10000 ms is
    // ge_10s.
    if (*timeToFirstFrame < 1000ms)
        return QStringLiteral("lt_1s");
    if (*timeToFirstFrame < 3000ms)
        return QStringLiteral("1_3s");
    if (*timeToFirstFrame >= 10000ms)
        return QStringLiteral("ge_10s");
    return QStringLiteral("3_10s");
}

QString platformWire(const QString& platform) {
    for (const char* known : {"linux", "android", "ios", "macos"})
        if (platform == QLatin1String(known))
            return platform;
    return QStringLiteral("other");
}

} // namespace kestro
