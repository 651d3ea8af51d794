#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "toolkit/kestro_error.h"

namespace kestro {

// An offer record that breaks the manifest rules; its text is "ManifestFormatException: " and
// the message.
class ManifestFormatException : public KestroError {
public:
    explicit ManifestFormatException(const QString& message);
    QString detail;
};

// One offered release: what the old single-release manifest says, what a channel release turns
// into, and what a downloaded package is remembered by.
struct AndroidUpdateInfo {
    static constexpr int kMaxBuildNumber = 1 << 30;
    static constexpr std::int64_t kMaxApkSize = 524'288'000;
    static constexpr int kMaxNotesLength = 8000;

    QString version;
    int buildNumber = 0;
    QString releaseDate;
    QString apkUrl;
    // 0: not given, so no size test.
    std::int64_t apkSize = 0;
    std::optional<QString> sha256; // lower case
    int minBuildNumber = 0;
    bool forceUpdate = false;
    // Markdown notes by language code.
    QMap<QString, QString> releaseNotes;

    static constexpr qsizetype kMaxManifestChars = 262'144;

    // Throws ManifestFormatException.
    static AndroidUpdateInfo fromJson(const nlohmann::ordered_json& json);
    // The old manifest's body as fetched. Throws ManifestFormatException, or nlohmann's
    // parse_error for text that is no JSON.
    static AndroidUpdateInfo fromManifest(const QByteArray& body);
    nlohmann::ordered_json toJson() const;

    // The notes in the language, else in English, else empty.
    QString getLocalizedNotes(const QString& languageCode) const;
    AndroidUpdateInfo forced() const;
    AndroidUpdateInfo unforced() const;

    bool operator==(const AndroidUpdateInfo&) const = default;
};

// Scheme https on the download host, its port included when the host setting names one; false
// for everything while no host is set.
bool isApkUrlAllowed(const QUrl& url);

} // namespace kestro
