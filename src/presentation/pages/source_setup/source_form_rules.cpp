/*
 * Turns typed form text into stored configurations, checks that text, and derives source names for
 * the four kinds of form. For WebDAV and SMB an edit makes a round trip: absent values become
 * empty text in the fields, and building the configuration turns empty text back into absent
 * values. A typed name is used trimmed, while one derived from a URL, path or host passes through
 * cutSourceName. The build functions do not validate, so the error functions have to accept the
 * fields first. No function keeps state between calls, so they can be called in isolation.
 */
#include "presentation/pages/source_setup/source_form_rules.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "core/localization/texts.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

// Tests the text as given and does not trim: a text of spaces counts as filled. Callers trim first
// where outer spaces carry no meaning and pass secrets untouched.
std::optional<QString> filledOrNone(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString cutSourceName(const QString& name) {
    if (name.size() <= kMaxSourceNameLength)
        return name;
    // For a 120-unit name, index 99 is the last unit kept. If that unit is a high surrogate, its
    // partner at index 100 would be lost, so only 99 units stay.
    qsizetype length = kMaxSourceNameLength;
    if (name.at(length - 1).isHighSurrogate())
        --length;
    return name.left(length);
}

// From `created` an edit takes just the name and the configuration; whatever else the caller
// filled in there is dropped in favour of the existing source.
MediaSource formSource(const std::optional<MediaSource>& existing, const MediaSource& created) {
    if (!existing)
        return created;
    MediaSourceChanges changes;
    changes.name = created.name;
    changes.config = created.config;
    changes.updatedAt = Clock::instance().now();
    return existing->copyWith(changes);
}

// ---- WebDAV

std::optional<QString> webDavUrlError(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trId("source.webdav.form.urlRequired");
    // Validity alone is not enough, because tolerant parsing also accepts relative text such as
    // "nas/dav", which has no scheme. The scheme check refuses that, as it does "ftp".
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https"))
        return std::nullopt;
    return trId("source.webdav.form.invalidUrl");
}

QString webDavPrefilledUrl(const QString& host, std::optional<int> port,
                           std::optional<bool> isHttps) {
    const QString scheme = isHttps.value_or(true) ? QStringLiteral("https") : QStringLiteral("http");
    QString url = scheme + QStringLiteral("://") + host;
    // A missing port adds nothing, so the scheme's default applies. Host "nas" with port 5006 and
    // no isHttps value gives the https scheme, "nas" and ":5006".
    if (port && *port != 80)
        url += QLatin1Char(':') + QString::number(*port);
    return url;
}

// Custom headers have no place in the fields, so a caller that saves an edit must hand the stored
// ones to buildWebDavConfig itself.
WebDavFormFields webDavFieldsOf(const QString& name, const WebdavConfig& config) {
    WebDavFormFields fields;
    fields.name = name;
    fields.serverUrl = config.serverUrl;
    fields.basePath = config.basePath;
    fields.username = config.username.value_or(QString());
    fields.password = config.password.value_or(QString());
    fields.bearerToken = config.bearerToken.value_or(QString());
    fields.authType = config.authType;
    fields.verifyCert = config.verifyCert;
    return fields;
}

// Opens the section when a setting in it differs from the form's defaults, so that an unusual base
// path or a disabled certificate check is visible on edit.
bool webDavAdvancedOpen(const WebdavConfig& config) {
    return !config.verifyCert || config.basePath != u"/";
}

WebdavConfig buildWebDavConfig(const WebDavFormFields& fields, const TextMap& storedHeaders) {
    WebdavConfig config;
    config.serverUrl = fields.serverUrl.trimmed();
    const QString basePath = fields.basePath.trimmed();
    // A cleared base path becomes the root, the same value a new form starts with, so
    // webDavAdvancedOpen does not take it for a custom one.
    config.basePath = basePath.isEmpty() ? QStringLiteral("/") : basePath;
    config.username = filledOrNone(fields.username.trimmed());
    // Secrets are kept exactly as typed: a trailing space can be part of a password.
    config.password = filledOrNone(fields.password);
    config.authType = fields.authType;
    config.bearerToken = filledOrNone(fields.bearerToken);
    config.verifyCert = fields.verifyCert;
    // Written even when empty; the default argument therefore suits new sources, not edits of a
    // source with headers.
    config.customHeaders = storedHeaders;
    return config;
}

QString webDavDisplayName(const WebDavFormFields& fields) {
    const QString typed = fields.name.trimmed();
    if (!typed.isEmpty())
        return typed;
    const QString urlText = fields.serverUrl.trimmed();
    const QUrl url(urlText, QUrl::TolerantMode);
    // The host comes without scheme, port or path, so a server "nas.local" on port 5006 is named
    // "nas.local". Text that yields no host is used whole, then cut.
    const QString host = url.isValid() ? url.host() : QString();
    return cutSourceName(host.isEmpty() ? urlText : host);
}

// ---- IPTV

std::optional<QString> m3u8UrlError(const QString& text) {
    if (text.isEmpty())
        return trId("m3u8.urlRequired");
    // Exact and case-sensitive on the untrimmed text, as the field shows it.
    if (!text.startsWith(u"http://") && !text.startsWith(u"https://"))
        return trId("m3u8.urlScheme");
    return std::nullopt;
}

QString extractPlaylistName(const QString& urlText) {
    static const QString fallback = QStringLiteral("IPTV Playlist");
    const QUrl url(urlText, QUrl::TolerantMode);
    if (!url.isValid())
        return fallback;
    // The path is decoded before it is split, so "/lists/News%20HD.m3u8" ends in the segment "News
    // HD.m3u8" and gives the name "News HD". Empty parts are skipped, which lets a trailing slash
    // through.
    const QStringList segments =
        url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!segments.isEmpty()) {
        QString last = segments.last();
        for (const QLatin1StringView suffix : {QLatin1StringView(".m3u8"), QLatin1StringView(".m3u"),
                                               QLatin1StringView(".txt")}) {
            // At most one suffix is removed: "a.m3u8.txt" becomes "a.m3u8". A segment that is
            // nothing but a suffix ends up empty and leaves the name to the host.
            if (last.endsWith(suffix, Qt::CaseInsensitive)) {
                last.chop(suffix.size());
                break;
            }
        }
        if (!last.isEmpty())
            return cutSourceName(last);
    }
    // A URL without a host would give an empty name, which cannot be stored.
    return url.host().isEmpty() ? fallback : cutSourceName(url.host());
}

QString refreshIntervalLabel(std::optional<qint64> minutes) {
    if (!minutes)
        return trId("m3u8.refresh.intervalAuto");
    // Has to come before the division test: 0 is also a multiple of 60 and would be labelled as 0
    // hours.
    if (*minutes < 1)
        return trId("m3u8.refresh.intervalManual");
    // Whole hours are shown as hours and everything else as minutes: 360 reads as 6 hours, 90 as
    // 90 minutes.
    if (*minutes % 60 != 0)
        return trId("m3u8.refresh.intervalMinutes", {QString::number(*minutes)});
    return trId("m3u8.refresh.intervalHours", {QString::number(*minutes / 60)});
}

// None and 0 are distinct choices, in minutes like the rest: refreshIntervalLabel shows none as
// automatic and 0 as manual.
std::vector<std::optional<qint64>> refreshIntervalChoices() {
    return {std::nullopt, 360, 1440, 0};
}

QString m3u8DisplayName(const M3u8FormFields& fields) {
    const QString typed = fields.name.trimmed();
    return typed.isEmpty() ? extractPlaylistName(fields.playlistUrl.trimmed()) : typed;
}

M3u8Config buildM3u8Config(const M3u8FormFields& fields, const std::optional<M3u8TestedUrl>& tested,
                           const std::optional<M3u8Config>& stored) {
    M3u8Config config;
    config.playlistUrl = fields.playlistUrl.trimmed();
    config.isLocal = false;
    if (!fields.userAgent.isEmpty())
        config.userAgent = fields.userAgent.trimmed();
    config.headers = fields.headers;
    config.refreshIntervalMinutes = fields.refreshIntervalMinutes;
    // Both sides are trimmed, so outer spaces do not discard a test result. A matching test wins
    // over the stored values: if it found a playlist, the stored stream flag and name are not
    // carried over. With neither a match nor a stored configuration, the defaults of M3u8Config
    // remain.
    if (tested && tested->url == config.playlistUrl) {
        config.isDirectStream = tested->directStream;
        if (config.isDirectStream)
            config.streamName = m3u8DisplayName(fields);
    } else if (stored) {
        config.isDirectStream = stored->isDirectStream;
        config.streamName = stored->streamName;
    }
    return config;
}

// Leaves out the name and the refresh interval, which belong to saving and not to a single
// request.
M3u8Config m3u8TestConfig(const M3u8FormFields& fields) {
    M3u8Config config;
    config.playlistUrl = fields.playlistUrl.trimmed();
    // Sent as typed; only the stored value is trimmed.
    config.userAgent = filledOrNone(fields.userAgent);
    config.headers = fields.headers;
    return config;
}

TextMap headersFromRows(const std::vector<std::pair<QString, QString>>& rows) {
    TextMap headers;
    for (const auto& [rawName, rawValue] : rows) {
        const QString name = rawName.trimmed();
        const QString value = rawValue.trimmed();
        // A row with one side blank is dropped without a message. If no row is complete the map is
        // empty, which headersButtonLabel treats like no headers.
        if (!name.isEmpty() && !value.isEmpty())
            headers.insert(name, value);
    }
    return headers;
}

QString headersButtonLabel(const std::optional<TextMap>& headers) {
    if (!headers || headers->isEmpty())
        return trId("m3u8.addHeaders");
    return trId("m3u8.headersConfigured", {QString::number(headers->size())});
}

// ---- local folder

std::optional<QString> localPathError(const QString& text) {
    if (text.isEmpty())
        return trId("sources.form.selectDirectory");
    return std::nullopt;
}

QString localDisplayName(const QString& name, const QString& path) {
    const QString typed = name.trimmed();
    if (!typed.isEmpty())
        return typed;
    // "/media/films/" gives "films", while "/" has no parts and is named "/".
    const QString trimmedPath = path.trimmed();
    const QStringList parts = trimmedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return cutSourceName(parts.isEmpty() ? trimmedPath : parts.last());
}

// The bookmark is passed on unchanged; only the path is trimmed.
LocalConfig buildLocalConfig(const QString& path, const std::optional<QString>& bookmark) {
    LocalConfig config;
    config.rootPath = path.trimmed();
    config.bookmarkData = bookmark;
    return config;
}

// ---- SMB

bool isIpAddress(const QString& text) {
    // The anchored pattern has to match the whole text, so an address with a port or a space after
    // it does not count. Callers trim beforehand.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}")));
    return shape.match(text).hasMatch();
}

std::optional<QString> smbHostError(const QString& text) {
    if (text.isEmpty())
        return trId("sources.form.smbHostHint");
    return std::nullopt;
}

std::optional<QString> smbPortError(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Empty text fails through `ok`. Both 1 and 65535 are accepted, and " 445 " passes because
    // buildSmbConfig trims the same way.
    if (!ok || port < 1 || port > 65535)
        return trId("sources.form.port");
    return std::nullopt;
}

std::optional<QString> smbUsernameError(const SmbFormFields& fields) {
    if (!fields.anonymous && fields.username.isEmpty())
        return trId("sources.form.usernameRequired");
    return std::nullopt;
}

std::optional<QString> smbPasswordError(const SmbFormFields& fields) {
    if (!fields.anonymous && fields.password.isEmpty())
        return trId("sources.form.passwordHint");
    return std::nullopt;
}

std::optional<QString> smbFormError(const SmbFormFields& fields) {
    // All four messages are computed before the loop looks at the first, so the order in this list
    // alone decides which one is shown.
    for (const std::optional<QString>& error :
         {smbHostError(fields.host), smbUsernameError(fields), smbPasswordError(fields),
          smbPortError(fields.port)}) {
        if (error)
            return error;
    }
    return std::nullopt;
}

SmbFormFields smbFieldsOf(const QString& name, const SmbConfig& config) {
    SmbFormFields fields;
    fields.name = name;
    fields.host = config.host;
    fields.port = QString::number(config.port);
    fields.share = config.share.value_or(QString());
    fields.username = config.username.value_or(QString());
    fields.password = config.password.value_or(QString());
    // Anonymous access is inferred from the absence of both credentials, which is what
    // buildSmbConfig writes for it. A user name without a password keeps the switch off.
    fields.anonymous = fields.username.isEmpty() && fields.password.isEmpty();
    return fields;
}

// With port 445, no share and a name equal to the host the section stays closed; a name such as
// "Films" for host "nas" opens it.
bool smbAdvancedOpen(const QString& name, const SmbConfig& config) {
    return config.port != 445 || !config.share.value_or(QString()).isEmpty() || name != config.host;
}

// smbDisplayName falls back to the host, so a source saved without a name may be called by its
// address. Treating such a name as untyped lets a later edit still find a better one.
bool smbShouldLookUpName(const SmbFormFields& fields) {
    const QString host = fields.host.trimmed();
    if (host.isEmpty() || !isIpAddress(host))
        return false;
    // A typed name is never replaced; one that is itself an address is.
    return fields.name.isEmpty() || isIpAddress(fields.name);
}

SmbConfig buildSmbConfig(const SmbFormFields& fields) {
    SmbConfig config;
    config.host = fields.host.trimmed();
    config.share = filledOrNone(fields.share.trimmed());
    // While anonymous is on, credentials left in the fields are not written.
    if (!fields.anonymous) {
        config.username = filledOrNone(fields.username.trimmed());
        config.password = filledOrNone(fields.password);
    }
    // toInt gives 0 for text that is no number, so smbPortError must have accepted the port before
    // this runs.
    config.port = fields.port.trimmed().toInt();
    return config;
}

QString smbDisplayName(const SmbFormFields& fields) {
    const QString typed = fields.name.trimmed();
    return typed.isEmpty() ? cutSourceName(fields.host.trimmed()) : typed;
}

} // namespace kestro
