/*
 * Sorts a text into channel list, HLS master playlist, HLS media playlist or unknown by looking at
 * how its lines begin and end, and collects what belongs to that kind. Detection and summary share
 * one classification and differ only in the callback that reads a possible channel list: one keeps
 * the channels, the other their summary. One pass gathers flags, which are then tested in a fixed
 * order; a master playlist is walked again for its variants. The callback uses up the text, so it
 * runs at most once and after all other reading. Results also convert to and from JSON.
 */
#include "domain/sources/m3u8/m3u8_type_detector.h"

#include <QRegularExpression>
#include <algorithm>

#include "data/models/config_json.h"
#include "data/models/source_config_error.h"
#include "domain/sources/m3u8/m3u8_parser.h"
#include "domain/sources/m3u8/playlist_lines.h"

namespace kestro {

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kVariantRecord = "HlsVariant";
constexpr const char* kResultRecord = "M3u8DetectionResult";

// The quoted form must be tried first, because the unquoted pattern also matches a quoted value
// and stops at its first comma: CODECS="avc1,mp4a" would give "avc1 with its opening quote. An
// empty quoted value gives an empty text, not nullopt.
std::optional<QString> extractString(const QString& line, const QRegularExpression& quoted,
                                     const QRegularExpression& unquoted) {
    QRegularExpressionMatch m = quoted.match(line);
    if (m.hasMatch())
        return m.captured(1);
    m = unquoted.match(line);
    if (m.hasMatch())
        return m.captured(1);
    return std::nullopt;
}

// Falls back to the URI as written when the base is unusable or the URI cannot be parsed in either
// form, so a variant is never dropped here.
QString resolveVariantUri(const QString& uri, const QString& base) {
    if (uri.startsWith(u"http://"_s) || uri.startsWith(u"https://"_s))
        return uri;
    const QUrl baseUrl(base);
    if (!baseUrl.isValid())
        return uri;
    const QUrl relative(uri, QUrl::StrictMode);
    if (relative.isValid())
        return baseUrl.resolved(relative).toString();
    // A relative URI with a colon in its first segment, such as 720:main.m3u8, is not valid by
    // itself. With "./" in front the colon no longer stands in the first segment, and the URI
    // resolves to a file beside the base's own.
    const QUrl dotted(u"./"_s + uri, QUrl::StrictMode);
    if (dotted.isValid())
        return baseUrl.resolved(dotted).toString();
    return uri;
}

QList<HlsVariant> parseVariants(const PlaylistText& content, const QString& base) {
    static const QRegularExpression bandwidthPattern(uR"re(BANDWIDTH=(\d+))re"_s);
    static const QRegularExpression frameRatePattern(uR"re(FRAME-RATE=([\d.]+))re"_s);
    static const QRegularExpression resolutionQuoted(uR"re(RESOLUTION="([^"]*)")re"_s);
    static const QRegularExpression resolutionUnquoted(uR"re(RESOLUTION=([^,\s]+))re"_s);
    static const QRegularExpression codecsQuoted(uR"re(CODECS="([^"]*)")re"_s);
    static const QRegularExpression codecsUnquoted(uR"re(CODECS=([^,\s]+))re"_s);

    // The attributes of the latest stream tag, held until the URI line that they describe.
    struct Pending {
        std::optional<qint64> bandwidth;
        std::optional<QString> resolution;
        std::optional<QString> codecs;
        std::optional<double> frameRate;
    };
    QList<HlsVariant> variants;
    Pending pending;
    content.forEachLine([&](QStringView view) {
        if (view.startsWith(u"#EXT-X-STREAM-INF:")) {
            const QString line = view.toString();
            // Starts afresh, so that attributes of an earlier tag that had no URI line do not leak
            // into this variant.
            pending = Pending();
            if (auto m = bandwidthPattern.match(line); m.hasMatch()) {
                bool ok = false;
                const qint64 value = m.captured(1).toLongLong(&ok);
                // Digits too large for 64 bits leave the bandwidth empty, and the variant is then
                // skipped at its URI line.
                if (ok)
                    pending.bandwidth = value;
            }
            pending.resolution = extractString(line, resolutionQuoted, resolutionUnquoted);
            pending.codecs = extractString(line, codecsQuoted, codecsUnquoted);
            if (auto m = frameRatePattern.match(line); m.hasMatch()) {
                bool ok = false;
                const double value = m.captured(1).toDouble(&ok);
                // The pattern lets through any run of digits and dots, so 29.9.7 gets here and
                // ends the whole detection with an exception. A value such as abc does not match
                // at all and just leaves the frame rate empty.
                if (!ok)
                    throw PlaylistFormatError(u"Invalid FRAME-RATE value: "_s + m.captured(1));
                pending.frameRate = value;
            }
            return true;
        }
        // Other tags and comments may stand between a stream tag and its URI, so they leave
        // `pending` alone.
        if (view.startsWith(u'#'))
            return true;
        // The bandwidth doubles as the sign that a usable stream tag came before; a URI line
        // without one adds nothing.
        if (pending.bandwidth) {
            variants.append(HlsVariant{resolveVariantUri(view.toString(), base), *pending.bandwidth,
                                       pending.resolution, pending.codecs, pending.frameRate});
        }
        // One tag describes one URI: a second URI line right after the first is not added with the
        // same attributes.
        pending = Pending();
        return true;
    });
    // Stable, so variants of equal bandwidth keep their file order: 800000, 2000000, 800000
    // becomes the second, the first, then the third.
    std::stable_sort(
        variants.begin(), variants.end(),
        [](const HlsVariant& a, const HlsVariant& b) { return a.bandwidth > b.bandwidth; });
    return variants;
}

// Makes a readable name from the last path segment: a path ending in /my_news-hd.m3u8 gives "My
// news hd". The query plays no part, and a URL without a path segment gives no name.
std::optional<QString> nameFromUrl(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid())
        return std::nullopt;
    const QStringList segments = parsed.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return std::nullopt;
    QString name = segments.constLast();
    for (QStringView extension : {u".m3u8", u".m3u", u".txt"}) {
        if (name.endsWith(extension, Qt::CaseInsensitive)) {
            name.chop(extension.size());
            // At most one extension is removed, so list.txt.m3u keeps its .txt.
            break;
        }
    }
    name.replace(u'_', u' ').replace(u'-', u' ');
    // A file called just ".m3u8" has nothing left here; the test must come before name[0] is
    // touched.
    if (name.isEmpty())
        return std::nullopt;
    name[0] = name[0].toUpper();
    return name;
}

// A channel list's detection; its reader adds the list and its name.
M3u8DetectionResult channelList(const QString& url) {
    M3u8DetectionResult result;
    result.type = M3u8ContentType::iptvPlaylist;
    result.originalUrl = url;
    return result;
}

} // namespace

// These texts are written to JSON and read back by name, so changing one makes saved results
// unreadable.
QString toWire(M3u8ContentType type) {
    switch (type) {
    case M3u8ContentType::iptvPlaylist:
        return u"iptvPlaylist"_s;
    case M3u8ContentType::hlsMasterPlaylist:
        return u"hlsMasterPlaylist"_s;
    case M3u8ContentType::hlsMediaPlaylist:
        return u"hlsMediaPlaylist"_s;
    case M3u8ContentType::unknown:
        return u"unknown"_s;
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so
    // compilers can warn when a new enumerator is not handled.
    return u"unknown"_s;
}

// Searches through toWire, so the spellings live in one place, but a new enumerator must be added
// to this list too. The match is case-sensitive.
std::optional<M3u8ContentType> m3u8ContentTypeFromWire(const QString& name) {
    for (M3u8ContentType type : {M3u8ContentType::iptvPlaylist, M3u8ContentType::hlsMasterPlaylist,
                                 M3u8ContentType::hlsMediaPlaylist, M3u8ContentType::unknown}) {
        if (toWire(type) == name)
            return type;
    }
    return std::nullopt;
}

QString HlsVariant::displayLabel() const {
    const QString mbps = QString::number(double(bandwidth) / 1'000'000.0, 'f', 1) + u"Mbps"_s;
    if (!resolution)
        return mbps;
    const qsizetype x = resolution->lastIndexOf(u'x');
    // For "1920x1080" the last x is at index 4, so the text from index 5, "1080", is kept. Without
    // an x the index is -1 and the slice starts at 0, so the whole text is used.
    return resolution->sliced(x + 1) + u"p "_s + mbps;
}

nlohmann::ordered_json HlsVariant::toJson() const {
    Json j = Json::object();
    j["url"] = config_json::text(url);
    j["bandwidth"] = std::int64_t(bandwidth);
    j["resolution"] = config_json::text(resolution);
    j["codecs"] = config_json::text(codecs);
    j["frameRate"] = frameRate ? Json(*frameRate) : Json();
    return j;
}

HlsVariant HlsVariant::fromJson(const nlohmann::ordered_json& json) {
    config_json::requireObject(json, kVariantRecord);
    HlsVariant v;
    v.url = config_json::requiredText(json, kVariantRecord, "url");
    const std::optional<qint64> bandwidth =
        config_json::optionalInteger(json, kVariantRecord, "bandwidth");
    // The bandwidth orders and labels the variants, so a missing one is an error here and does not
    // become 0.
    if (!bandwidth)
        throw ConfigTypeError(u"HlsVariant.bandwidth: required number is missing"_s);
    v.bandwidth = *bandwidth;
    v.resolution = config_json::optionalText(json, kVariantRecord, "resolution");
    v.codecs = config_json::optionalText(json, kVariantRecord, "codecs");
    if (auto it = json.find("frameRate"); it != json.end() && !it->is_null()) {
        // Whole numbers pass as well: 25 is read as 25.0.
        if (!it->is_number())
            throw ConfigTypeError(u"HlsVariant.frameRate: expected a number"_s);
        v.frameRate = it->get<double>();
    }
    return v;
}

nlohmann::ordered_json M3u8DetectionResult::toJson() const {
    Json variants = Json::array();
    for (const HlsVariant& variant : hlsVariants)
        variants.push_back(variant.toJson());
    Json j = Json::object();
    j["type"] = toWire(type).toStdString();
    j["originalUrl"] = config_json::text(originalUrl);
    j["suggestedName"] = config_json::text(suggestedName);
    j["iptvPlaylist"] = iptvPlaylist ? iptvPlaylist->toJson() : Json();
    j["hlsVariants"] = std::move(variants);
    return j;
}

M3u8DetectionResult M3u8DetectionResult::fromJson(const nlohmann::ordered_json& json) {
    config_json::requireObject(json, kResultRecord);
    M3u8DetectionResult r;
    const QString typeName = config_json::requiredText(json, kResultRecord, "type");
    const std::optional<M3u8ContentType> type = m3u8ContentTypeFromWire(typeName);
    // An unrecognised name is rejected; only the literal "unknown" gives M3u8ContentType::unknown.
    if (!type)
        throw ConfigTypeError(u"M3u8DetectionResult.type: unknown value "_s + typeName);
    r.type = *type;
    r.originalUrl = config_json::requiredText(json, kResultRecord, "originalUrl");
    r.suggestedName = config_json::optionalText(json, kResultRecord, "suggestedName");
    if (auto it = json.find("iptvPlaylist"); it != json.end() && !it->is_null())
        r.iptvPlaylist = M3u8Playlist::fromJson(*it);
    // A missing or null list leaves the variants empty, while toJson writes an array even when
    // there are none.
    if (auto it = json.find("hlsVariants"); it != json.end() && !it->is_null()) {
        if (!it->is_array())
            throw ConfigTypeError(u"M3u8DetectionResult.hlsVariants: expected a list"_s);
        for (const Json& variant : *it)
            r.hlsVariants.append(HlsVariant::fromJson(variant));
    }
    return r;
}

M3u8DetectionResult M3u8TypeDetector::detect(QStringView content, const QString& url,
                                             const std::optional<QString>& baseUrl) {
    // The temporary selects the overload that may use up its text.
    return detect(PlaylistText(content), url, baseUrl);
}

// Passing `content` straight on would select this same overload again without end; the temporary
// copy selects the consuming one.
M3u8DetectionResult M3u8TypeDetector::detect(const PlaylistText& content, const QString& url,
                                             const std::optional<QString>& baseUrl) {
    // A copy shares the bytes, which the parse then leaves as they are.
    return detect(PlaylistText(content), url, baseUrl);
}

namespace {

// The detection, with `readList` as the reading of a possible channel list: it takes the text
// for its last reading and answers whether the list has a channel.
template <typename ReadList>
M3u8DetectionResult classifyPlaylist(PlaylistText&& content, const QString& url,
                             const std::optional<QString>& baseUrl, ReadList&& readList) {
    bool master = false;
    bool mediaTags = false;
    // Set when an #EXTINF is followed by a full stream URL, as in a channel list; the segments of
    // a media playlist are often relative names.
    bool channelEntry = false;
    bool segment = false;
    int extinfCount = 0;
    bool extinfPending = false;
    content.forEachLine([&](QStringView line) {
        if (line.startsWith(u"#EXT-X-STREAM-INF")) {
            master = true;
        } else if (line.startsWith(u"#EXT-X-TARGETDURATION") ||
                   line.startsWith(u"#EXT-X-MEDIA-SEQUENCE")) {
            // Either tag rules out a channel list below, whatever the other lines look like.
            mediaTags = true;
        } else if (line.startsWith(u"#EXTINF:")) {
            ++extinfCount;
            extinfPending = true;
        } else if (!line.startsWith(u'#')) {
            // Tags between the #EXTINF and its URL do not matter: the flag lasts until the next
            // line that does not start with '#'.
            if (extinfPending && M3u8Parser::isStreamUrl(line))
                channelEntry = true;
            // Lower-cased so that SEG1.TS counts too. The forms with '?' and '#' catch segment
            // names followed by a query or a fragment.
            const QString lower = line.toString().toLower();
            if (lower.endsWith(u".ts"_s) || lower.endsWith(u".aac"_s) ||
                lower.contains(u".ts?"_s) || lower.contains(u".ts#"_s))
                segment = true;
            extinfPending = false;
        }
        return true;
    });

    M3u8DetectionResult result;
    result.originalUrl = url;
    // Tested first, so a stream tag outweighs every other sign. No reading has used up `content`
    // yet, so it can be walked again for the variants.
    if (master) {
        result.type = M3u8ContentType::hlsMasterPlaylist;
        result.suggestedName = nameFromUrl(url);
        result.hlsVariants = parseVariants(content, baseUrl.value_or(url));
        return result;
    }
    // A parse is the last reading: nothing below reads the text after one.
    if (!mediaTags) {
        // Unset means the list has not been read yet, false that it was read and has no channel.
        // The difference keeps the used-up text from being read twice.
        std::optional<bool> hasChannels;
        // Tried before the segment test, since channels may themselves end in .ts: an #EXTINF
        // followed by a full stream URL ending in .ts is a channel list if the reader finds a
        // channel.
        if (channelEntry && extinfCount > 0) {
            hasChannels = readList(std::move(content));
            if (*hasChannels)
                return channelList(url);
        }
        // Nothing looks like a segment, so the reader decides. This is how the TXT form is found,
        // since it has no #EXTINF lines. If it finds no channel either, the type is unknown.
        if (!segment) {
            if (!hasChannels)
                hasChannels = readList(std::move(content));
            if (*hasChannels)
                return channelList(url);
            result.type = M3u8ContentType::unknown;
            return result;
        }
    }
    // Left over are texts with media tags, and texts with segment-like lines in which no channel
    // entry led to a channel list.
    result.type = M3u8ContentType::hlsMediaPlaylist;
    result.suggestedName = nameFromUrl(url);
    return result;
}

} // namespace

M3u8DetectionResult M3u8TypeDetector::detect(PlaylistText&& content, const QString& url,
                                             const std::optional<QString>& baseUrl) {
    // Filled by the callback during classification and outlives it, so the list is not parsed
    // again for the result.
    std::optional<M3u8Playlist> parsed;
    M3u8DetectionResult result =
        classifyPlaylist(std::move(content), url, baseUrl, [&parsed](PlaylistText&& text) {
            parsed = M3u8Parser::parse(std::move(text));
            return !parsed->channels.isEmpty();
        });
    if (result.type == M3u8ContentType::iptvPlaylist) {
        // Read before the next line moves the playlist away. `parsed` is set here, because this
        // type is only given after the callback has found a channel.
        result.suggestedName = parsed->name;
        result.iptvPlaylist = *std::move(parsed);
    }
    return result;
}

M3u8DetectionSummary M3u8TypeDetector::summarize(PlaylistText&& content, const QString& url) {
    std::optional<M3u8PlaylistSummary> summary;
    M3u8DetectionSummary result;
    // No separate base is passed, so the variants of a master playlist resolve against `url`.
    result.detection = classifyPlaylist(std::move(content), url, std::nullopt, [&summary](PlaylistText&& text) {
        summary = M3u8Parser::summarize(std::move(text));
        return summary->channelCount > 0;
    });
    if (result.detection.type == M3u8ContentType::iptvPlaylist) {
        // As in detect, the name is copied out before the summary is moved.
        result.detection.suggestedName = summary->name;
        result.playlist = std::move(summary);
    }
    return result;
}

QString M3u8TypeDetector::finalUrlAfterRedirects(const QString& url, const QList<QUrl>& redirects) {
    if (redirects.isEmpty())
        return url;
    QUrl current(url);
    if (!current.isValid())
        return url;
    for (const QUrl& location : redirects) {
        if (!location.isValid())
            return url;
        // Each location is resolved against the address reached so far, not the first one: from
        // /a/list.m3u8, the redirects /b/x.m3u8 and then y.m3u8 lead to /b/y.m3u8.
        current = current.resolved(location);
        // A failure midway returns the starting address, not the last good step.
        if (!current.isValid())
            return url;
    }
    return current.toString();
}

} // namespace kestro
