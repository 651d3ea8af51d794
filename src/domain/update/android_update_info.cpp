/*
 * Turns an update offer's JSON into a checked AndroidUpdateInfo and back. fromManifest limits and
 * parses the fetched bytes and hands the object to fromJson, where manifestTextField and
 * manifestInteger give none for an absent or mistyped field and fromJson decides whether that
 * refuses the record or leaves a default. toJson writes the same keys, so a stored record passes
 * the same rules when it is read again.
 */
#include "domain/update/android_update_info.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "domain/remote_flags/download_host.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

QString manifestText(const std::string& text) { return QString::fromStdString(text); }

std::optional<QString> manifestTextField(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    const QString text = manifestText(found->get<std::string>());
    // The trimmed text is only tested, not returned: a blank value counts as missing, while " 1.2
    // " keeps its spaces.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// A JSON integer, a number without a fraction, or a decimal integer text.
std::optional<qint64> manifestInteger(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    const Json& value = *found;
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // Caught before the conversion, which would turn a value above the signed maximum into a
        // negative number.
        return v > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::nullopt
                                                                     : std::optional<qint64>(qint64(v));
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // 12.0 gives 12 and 12.5 gives none. The bound lies below 2^53, so the double still holds
        // the integer exactly and the conversion cannot overflow.
        if (!std::isfinite(v) || std::trunc(v) != v || std::fabs(v) > 9.0e15)
            return std::nullopt;
        return qint64(v);
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 v = manifestText(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    return std::nullopt;
}

[[noreturn]] void refuseManifest(const QString& message) { throw ManifestFormatException(message); }

QString manifestRequiredText(const Json& json, const char* key) {
    const std::optional<QString> text = manifestTextField(json, key);
    if (!text)
        refuseManifest(QStringLiteral("missing/invalid string field \"%1\"").arg(QLatin1String(key)));
    return *text;
}

} // namespace

ManifestFormatException::ManifestFormatException(const QString& message)
    : KestroError(QStringLiteral("ManifestFormatException: ") + message), detail(message) {}

AndroidUpdateInfo AndroidUpdateInfo::fromManifest(const QByteArray& body) {
    // Counts UTF-16 units of the decoded text, not bytes, and comes before the parse so an
    // oversized body is not parsed.
    if (QString::fromUtf8(body).size() > kMaxManifestChars)
        throw ManifestFormatException(QStringLiteral("manifest too large"));
    Json json;
    try {
        json = Json::parse(body.constBegin(), body.constEnd());
    } catch (const Json::out_of_range& error) {
        // A number beyond a double: the text is JSON, the record cannot be one.
        throw ManifestFormatException(QString::fromUtf8(error.what()));
    }
    if (!json.is_object())
        throw ManifestFormatException(QStringLiteral("manifest is not a JSON object"));
    return fromJson(json);
}

AndroidUpdateInfo AndroidUpdateInfo::fromJson(const Json& json) {
    AndroidUpdateInfo info;
    info.version = manifestRequiredText(json, "version");
    const std::optional<qint64> build = manifestInteger(json, "buildNumber");
    if (!build)
        refuseManifest(QStringLiteral("missing/invalid int field \"buildNumber\""));
    // Tested while still 64 bits wide: after narrowing, 4294967297 could pass as build 1.
    if (*build < 1 || *build > kMaxBuildNumber)
        refuseManifest(QStringLiteral("buildNumber out of range"));
    info.buildNumber = int(*build);
    info.apkUrl = manifestRequiredText(json, "apkUrl");
    if (!isApkUrlAllowed(QUrl(info.apkUrl, QUrl::StrictMode)))
        refuseManifest(QStringLiteral("apkUrl must be an https URL on an allowed host"));
    // An absent or unreadable size becomes 0, meaning no size test later; a negative or too large
    // number refuses the record.
    const qint64 size = manifestInteger(json, "apkSize").value_or(0);
    if (size < 0 || size > kMaxApkSize)
        refuseManifest(QStringLiteral("apkSize out of range"));
    info.apkSize = size;
    if (const std::optional<QString> sha = manifestTextField(json, "sha256")) {
        static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
        if (!hex.match(*sha).hasMatch())
            refuseManifest(QStringLiteral("sha256 must be 64 hex chars"));
        // Lower case lets the package check compare it directly with its own lowercase hex.
        info.sha256 = sha->toLower();
    }
    const qint64 minBuild = manifestInteger(json, "minBuildNumber").value_or(0);
    // Clamped, not refused: -5 becomes 0, and a value beyond int becomes the int maximum instead
    // of wrapping to a negative.
    info.minBuildNumber = int(std::clamp<qint64>(minBuild, 0, std::numeric_limits<int>::max()));
    if (const auto force = json.find("forceUpdate"); force != json.end()) {
        // Accepts a JSON true or the text "true" in any case and with spaces around it; another
        // value, the number 1 included, leaves the flag false.
        if (force->is_boolean())
            info.forceUpdate = force->get<bool>();
        else if (force->is_string())
            info.forceUpdate = manifestText(force->get<std::string>()).trimmed().toLower() == u"true";
    }
    info.releaseDate = manifestTextField(json, "releaseDate").value_or(QString());
    if (const auto notes = json.find("releaseNotes"); notes != json.end() && notes->is_object()) {
        for (const auto& [language, text] : notes->items()) {
            // A bad entry is skipped on its own, so one broken language does not cost the others
            // or the record.
            if (!text.is_string() || QString::fromStdString(language).trimmed().isEmpty())
                continue;
            info.releaseNotes.insert(manifestText(language), manifestText(text.get<std::string>()).left(kMaxNotesLength));
        }
    }
    return info;
}

Json AndroidUpdateInfo::toJson() const {
    Json notes = Json::object();
    for (auto it = releaseNotes.cbegin(); it != releaseNotes.cend(); ++it)
        notes[it.key().toStdString()] = it.value().toStdString();
    return Json{{"version", version.toStdString()},
                {"buildNumber", buildNumber},
                {"releaseDate", releaseDate.toStdString()},
                {"apkUrl", apkUrl.toStdString()},
                {"apkSize", apkSize},
                {"sha256", sha256 ? Json(sha256->toStdString()) : Json(nullptr)},
                {"minBuildNumber", minBuildNumber},
                {"forceUpdate", forceUpdate},
                {"releaseNotes", notes}};
}

QString AndroidUpdateInfo::getLocalizedNotes(const QString& languageCode) const {
    // The code must match exactly: pt-BR does not find notes kept under pt and goes on to English.
    // An entry that exists but is empty is returned as it is.
    if (auto found = releaseNotes.constFind(languageCode); found != releaseNotes.cend())
        return *found;
    return releaseNotes.value(QStringLiteral("en"));
}

AndroidUpdateInfo AndroidUpdateInfo::forced() const {
    AndroidUpdateInfo copy = *this;
    copy.forceUpdate = true;
    return copy;
}

AndroidUpdateInfo AndroidUpdateInfo::unforced() const {
    AndroidUpdateInfo copy = *this;
    copy.forceUpdate = false;
    // Cleared too, because an installed build below the minimum makes an offer mandatory even with
    // forceUpdate false.
    copy.minBuildNumber = 0;
    return copy;
}

bool isApkUrlAllowed(const QUrl& url) {
    const QUrl host = DownloadHost::instance().url(QStringLiteral("/"));
    if (host.isEmpty() || !url.isValid() || url.scheme() != u"https")
        return false;
    // port() is -1 when none is written, so an address with an explicit :443 does not match a host
    // setting without a port.
    return url.host().compare(host.host(), Qt::CaseInsensitive) == 0 && url.port() == host.port();
}

} // namespace kestro
