/*
 * Builds media sources from typed configurations and turns them back into typed records, JSON, log
 * text and hashes. A source holds its configuration as JSON, and its `type` decides which reader
 * and which list of secret fields apply to it. The factories write the JSON and configByKind reads
 * it again, so the two members have to agree. Equality and hash both treat the configuration as
 * unordered, while the text form hides secrets on a copy.
 */
#include "data/models/media_source.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QUuid>
#include <variant>

#include "core/logging/log_redaction.h"
#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "data/models/json_equality.h"
#include "data/models/local_config.h"
#include "data/models/m3u8_config.h"
#include "data/models/smb_config.h"
#include "data/models/source_config_error.h"
#include "data/models/webdav_config.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

using Json = nlohmann::ordered_json;
using AnyConfig =
    std::variant<SmbConfig, EmbyConfig, JellyfinConfig, WebdavConfig, M3u8Config, LocalConfig>;

// The clock is read once, so createdAt and updatedAt are identical in a new source. Members not
// set here keep the defaults of the struct.
MediaSource created(SourceType type, Json config, const QString& name) {
    const Timestamp now = Clock::instance().now();
    MediaSource s;
    s.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.name = name;
    s.type = type;
    s.config = std::move(config);
    s.createdAt = now;
    s.updatedAt = now;
    return s;
}

// The fixed choice of reader by kind, used when the registry cannot decode.
AnyConfig decodeByKind(SourceType type, const Json& map) {
    // There is no default case, so compilers that check enum switches can point out a kind added
    // later.
    switch (type) {
    case SourceType::smb:
        return SmbConfig::fromJson(map);
    case SourceType::emby:
        return EmbyConfig::fromJson(map);
    case SourceType::jellyfin:
        return JellyfinConfig::fromJson(map);
    case SourceType::webdav:
        return WebdavConfig::fromJson(map);
    case SourceType::m3u8:
        return M3u8Config::fromJson(map);
    case SourceType::local:
        return LocalConfig::fromJson(map);
    }
    // Reached only when `type` holds a value outside the six enumerators, for example after a cast
    // from an integer.
    throw ConfigTypeError(QStringLiteral("Unknown source kind"));
}

// The codecs are temporaries that die at the end of each return statement. The returned reference
// is valid only because the lists outlive them, so a codec must return a static list here, not one
// of its members.
const SecretFieldMap& secretFieldsOf(SourceType type) {
    switch (type) {
    case SourceType::smb:
        return SmbConfigCodec().secretFields();
    case SourceType::emby:
        return EmbyConfigCodec().secretFields();
    case SourceType::jellyfin:
        return JellyfinConfigCodec().secretFields();
    case SourceType::webdav:
        return WebdavConfigCodec().secretFields();
    case SourceType::m3u8:
        return M3u8ConfigCodec().secretFields();
    case SourceType::local:
        return LocalConfigCodec().secretFields();
    }
    // An unknown kind falls back to a list instead of throwing as decodeByKind does.
    return M3u8ConfigCodec().secretFields();
}

// Gives the name used in configByKind's error text. T must be one of the six records, as no branch
// returns for another type.
template <typename T> const char* configName() {
    if constexpr (std::is_same_v<T, SmbConfig>)
        return "SmbConfig";
    if constexpr (std::is_same_v<T, EmbyConfig>)
        return "EmbyConfig";
    if constexpr (std::is_same_v<T, JellyfinConfig>)
        return "JellyfinConfig";
    if constexpr (std::is_same_v<T, WebdavConfig>)
        return "WebdavConfig";
    if constexpr (std::is_same_v<T, M3u8Config>)
        return "M3u8Config";
    if constexpr (std::is_same_v<T, LocalConfig>)
        return "LocalConfig";
}

size_t hashTimestamp(const Timestamp& t) {
    return qHashMulti(0, t.microsSinceEpoch, t.isUtc);
}

// The ISO-8601 form of the JSON record: milliseconds always, three more digits only when
// the microseconds are not zero, and "Z" only for UTC.
QString mediaSourceTimestampText(const Timestamp& t) {
    const qint64 micros = t.microsSinceEpoch;
    // Rounds down, also before 1970, where plain division would round towards zero. For micros =
    // -1 this gives seconds = -1, and the fraction becomes -1 + 1000000 = 999999, so it is not
    // negative.
    const qint64 seconds = micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000);
    const qint64 fraction = micros - seconds * 1'000'000;
    // A time that is not UTC is shown in the system's local zone.
    const QDateTime whole = t.isUtc ? QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
                                    : QDateTime::fromSecsSinceEpoch(seconds);
    QString out = whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
                  QStringLiteral("%1").arg(fraction / 1000, 3, 10, QLatin1Char('0'));
    // Both parts are padded to three digits: a fraction of 5040 gives ".005" and then "040", while
    // 5000 stops at ".005".
    if (fraction % 1000 != 0)
        out += QStringLiteral("%1").arg(fraction % 1000, 3, 10, QLatin1Char('0'));
    if (t.isUtc)
        out += QLatin1Char('Z');
    return out;
}

QString textOrNull(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("null");
}

} // namespace

// This and the other factories store the JSON form, secrets included; the typed record itself is
// not kept.
MediaSource MediaSource::emby(const EmbyConfig& config, const QString& name) {
    return created(SourceType::emby, config.toJson(), name);
}
MediaSource MediaSource::jellyfin(const JellyfinConfig& config, const QString& name) {
    return created(SourceType::jellyfin, config.toJson(), name);
}
MediaSource MediaSource::smb(const SmbConfig& config, const QString& name) {
    return created(SourceType::smb, config.toJson(), name);
}
MediaSource MediaSource::webdav(const WebdavConfig& config, const QString& name) {
    return created(SourceType::webdav, config.toJson(), name);
}
MediaSource MediaSource::local(const LocalConfig& config, const QString& name) {
    return created(SourceType::local, config.toJson(), name);
}
MediaSource MediaSource::m3u8(const M3u8Config& config, const QString& name) {
    return created(SourceType::m3u8, config.toJson(), name);
}

// Each member is replaced on its own. `updatedAt` does not move unless it is given, and a new
// `type` without a matching `config` leaves a source whose configuration the kind's reader may
// reject.
MediaSource MediaSource::copyWith(const MediaSourceChanges& changes) const {
    MediaSource s = *this;
    if (changes.id)
        s.id = *changes.id;
    if (changes.name)
        s.name = *changes.name;
    if (changes.type)
        s.type = *changes.type;
    if (changes.icon)
        s.icon = *changes.icon;
    // The whole configuration is replaced, not merged key by key.
    if (changes.config)
        s.config = *changes.config;
    if (changes.isOnline)
        s.isOnline = *changes.isOnline;
    if (changes.lastAccess)
        s.lastAccess = *changes.lastAccess;
    if (changes.createdAt)
        s.createdAt = *changes.createdAt;
    if (changes.updatedAt)
        s.updatedAt = *changes.updatedAt;
    if (changes.credentialStatus)
        s.credentialStatus = *changes.credentialStatus;
    return s;
}

template <typename T> T MediaSource::configByKind() const {
    // Decoding goes by the source's kind, not by T, so a damaged configuration raises the reader's
    // error before the types are compared.
    AnyConfig decoded = decodeByKind(type, config);
    // Asking an smb source for a LocalConfig finds an SmbConfig in the variant, gets a null
    // pointer here and goes on to the throw.
    if (T* typed = std::get_if<T>(&decoded))
        return std::move(*typed);
    throw ConfigTypeError(QStringLiteral("The configuration of a ") + toWire(type) +
                          QStringLiteral(" source is not a ") + QString::fromUtf8(configName<T>()));
}

// The template's body is in this .cpp, so other translation units can link only against the
// instantiations listed here. A new configuration record needs its own line.
template EmbyConfig MediaSource::configByKind<EmbyConfig>() const;
template JellyfinConfig MediaSource::configByKind<JellyfinConfig>() const;
template SmbConfig MediaSource::configByKind<SmbConfig>() const;
template WebdavConfig MediaSource::configByKind<WebdavConfig>() const;
template M3u8Config MediaSource::configByKind<M3u8Config>() const;
template LocalConfig MediaSource::configByKind<LocalConfig>() const;

Json MediaSource::toJson() const {
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the output.
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["type"] = toWire(type).toStdString();
    // An unset icon is written as an explicit null, so the key is present either way; lastAccess
    // does the same.
    j["icon"] = icon ? Json(icon->toStdString()) : Json(nullptr);
    j["config"] = config;
    j["isOnline"] = isOnline;
    j["lastAccess"] =
        lastAccess ? Json(mediaSourceTimestampText(*lastAccess).toStdString()) : Json(nullptr);
    j["createdAt"] = mediaSourceTimestampText(createdAt).toStdString();
    j["updatedAt"] = mediaSourceTimestampText(updatedAt).toStdString();
    return j;
}

QString MediaSource::toString() const {
    // Works on a copy, because the source itself must keep its usable secrets.
    Json shown = config;
    if (shown.is_object()) {
        for (const auto& [field, secretClass] : secretFieldsOf(type)) {
            (void)secretClass;
            auto it = shown.find(field.toStdString());
            // A null secret stays visible as null, so the text tells "not set" from "<hidden>". A
            // secret that is an object, such as the headers, is replaced as a whole.
            if (it != shown.end() && !it->is_null())
                *it = "<hidden>";
        }
        // A sealed password is put back into its address when the source is read, so every
        // address loses its user information here, not only the sealed fields.
        for (auto& [field, value] : shown.items()) {
            (void)field;
            // This loop handles top-level strings only; text nested deeper is left to
            // redactFreeText below.
            if (!value.is_string())
                continue;
            const QString text = QString::fromStdString(value.get<std::string>());
            if (text.contains(QStringLiteral("://")))
                value = redactUrlForDiagnostics(text).toStdString();
        }
    }
    // The last pass runs over the complete dump, after the field-based steps.
    const QString configText = redactFreeText(QString::fromStdString(shown.dump()));
    // The multi-argument arg() fills all places in one pass, so a "%1" inside a name is not taken
    // for a placeholder. The kestro:: prefix is needed because this member function hides the free
    // toString functions.
    return QStringLiteral("MediaSource(id: %1, name: %2, type: %3, icon: %4, config: %5, "
                          "isOnline: %6, lastAccess: %7, createdAt: %8, updatedAt: %9, "
                          "credentialStatus: %10)")
        .arg(id, name, kestro::toString(type), textOrNull(icon), configText,
             isOnline ? QStringLiteral("true") : QStringLiteral("false"),
             lastAccess ? mediaSourceTimestampText(*lastAccess) : QStringLiteral("null"),
             mediaSourceTimestampText(createdAt), mediaSourceTimestampText(updatedAt),
             kestro::toString(credentialStatus));
}

bool MediaSource::operator==(const MediaSource& other) const {
    // Must cover the same members as qHash below; one that is hashed but not compared would let
    // equal sources hash differently.
    return id == other.id && name == other.name && type == other.type && icon == other.icon &&
           jsonEqualsUnordered(config, other.config) && isOnline == other.isOnline &&
           lastAccess == other.lastAccess && createdAt == other.createdAt &&
           updatedAt == other.updatedAt && credentialStatus == other.credentialStatus;
}

size_t qHash(const MediaSource& s, size_t seed) {
    // The added 1 keeps a set icon or lastAccess whose hash is 0 apart from an unset one, which
    // counts as 0. The configuration needs the unordered hash because equality ignores key order.
    return qHashMulti(seed, s.id, s.name, int(s.type), s.icon ? ::qHash(*s.icon) + 1 : 0,
                      jsonHashUnordered(s.config), s.isOnline,
                      s.lastAccess ? hashTimestamp(*s.lastAccess) + 1 : 0,
                      hashTimestamp(s.createdAt), hashTimestamp(s.updatedAt),
                      int(s.credentialStatus));
}

} // namespace kestro
