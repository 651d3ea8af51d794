#pragma once

#include <QString>
#include <optional>

#include "data/models/local_config.h"
#include "data/models/m3u8_config.h"
#include "data/models/media_source.h"
#include "data/models/smb_config.h"
#include "data/models/webdav_config.h"
#include "toolkit/text_map.h"

namespace kestro {

// The pure rules of the WebDAV, IPTV, local folder and SMB forms: what their validators answer,
// the configuration a save writes and the name a source gets. The forms' view models hold the
// fields and call these; nothing here touches the network or the store.

// sources.name holds 1 to 100 UTF-16 units; a longer derived name is cut there, one unit
// earlier when the cut would split a surrogate pair.
inline constexpr qsizetype kMaxSourceNameLength = 100;
QString cutSourceName(const QString& name);

// What a save stores: `created` for a new source, else the edited one with the new name and
// configuration and updatedAt now; its id, kind, icon, state and credential status are kept.
MediaSource formSource(const std::optional<MediaSource>& existing, const MediaSource& created);

// ---- WebDAV

struct WebDavFormFields {
    QString name;
    QString serverUrl;
    QString basePath = QStringLiteral("/");
    QString username;
    QString password;
    QString bearerToken;
    WebDavAuthType authType = WebDavAuthType::basic;
    bool verifyCert = true;
};

// The URL field's message, or none when the URL is an http(s) one.
std::optional<QString> webDavUrlError(const QString& text);
// The server URL of a discovered server: https unless told otherwise, port 80 left out.
QString webDavPrefilledUrl(const QString& host, std::optional<int> port,
                           std::optional<bool> isHttps);
// The fields of a stored configuration, and whether they open the advanced section.
WebDavFormFields webDavFieldsOf(const QString& name, const WebdavConfig& config);
bool webDavAdvancedOpen(const WebdavConfig& config);
// An edit keeps the stored custom headers: the form has no entry for them, and writing an
// empty map would delete the sealed ones.
WebdavConfig buildWebDavConfig(const WebDavFormFields& fields, const TextMap& storedHeaders = {});
// The typed name, else the URL's host, else the URL text.
QString webDavDisplayName(const WebDavFormFields& fields);

// ---- IPTV

struct M3u8FormFields {
    QString name;
    QString playlistUrl;
    QString userAgent;
    std::optional<TextMap> headers;
    std::optional<qint64> refreshIntervalMinutes;
};

// What a test of this visit found for the URL it read; a URL edit drops it.
struct M3u8TestedUrl {
    QString url; // trimmed
    bool directStream = false;
};

std::optional<QString> m3u8UrlError(const QString& text);
// A name from the URL's last path segment without its playlist suffix, else its host.
QString extractPlaylistName(const QString& url);
QString refreshIntervalLabel(std::optional<qint64> minutes);
// The interval menu's choices in their order: automatic (none), 6 hours, 24 hours, manual only.
std::vector<std::optional<qint64>> refreshIntervalChoices();
// The trimmed name, else the name extracted from the URL.
QString m3u8DisplayName(const M3u8FormFields& fields);
// Without a test of the current URL an edit keeps the stored isDirectStream and streamName, so
// that a saved stream does not turn into a playlist that never loads.
M3u8Config buildM3u8Config(const M3u8FormFields& fields, const std::optional<M3u8TestedUrl>& tested,
                           const std::optional<M3u8Config>& stored);
// The configuration a test requests with: the user agent as typed, the custom headers after it.
M3u8Config m3u8TestConfig(const M3u8FormFields& fields);
// The headers dialog's rows as a map: both sides trimmed and filled, a repeated name taking the
// later value in the place of the first.
TextMap headersFromRows(const std::vector<std::pair<QString, QString>>& rows);
// "Add Headers" or "n headers configured".
QString headersButtonLabel(const std::optional<TextMap>& headers);

// ---- local folder

std::optional<QString> localPathError(const QString& text);
// The trimmed name, else the path's last part; a path ending in "/" takes its last non-empty
// part, and a path without one the path itself, since an empty name cannot be stored.
QString localDisplayName(const QString& name, const QString& path);
LocalConfig buildLocalConfig(const QString& path, const std::optional<QString>& bookmark);

// ---- SMB

struct SmbFormFields {
    QString name;
    QString host;
    QString port = QStringLiteral("445");
    QString share;
    QString username;
    QString password;
    bool anonymous = false;
};

// Four groups of one to three digits; the values are not range-checked.
bool isIpAddress(const QString& text);
std::optional<QString> smbHostError(const QString& text);
std::optional<QString> smbPortError(const QString& text);
// The user name's and password's messages while anonymous is off.
std::optional<QString> smbUsernameError(const SmbFormFields& fields);
std::optional<QString> smbPasswordError(const SmbFormFields& fields);
// The first failing validator's message in the form's order, fields of a closed section too.
std::optional<QString> smbFormError(const SmbFormFields& fields);
SmbFormFields smbFieldsOf(const QString& name, const SmbConfig& config);
bool smbAdvancedOpen(const QString& name, const SmbConfig& config);
// Whether the host should be looked up for a name: an IPv4 host with no typed name.
bool smbShouldLookUpName(const SmbFormFields& fields);
SmbConfig buildSmbConfig(const SmbFormFields& fields);
QString smbDisplayName(const SmbFormFields& fields);

} // namespace kestro
