/*
 * Turns the gathered licences.json into package records and builds the archive link for a package
 * version. The outer shape must be right, or reading throws; inside the list, entries that are no
 * objects or have no source are dropped, and a missing or non-string text field becomes empty.
 */
#include "presentation/pages/settings/licence_catalogue.h"

#include <QFile>
#include <nlohmann/json.hpp>

#include "core/storage/bundled_files.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

QString textAt(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

QString gatheredLicencesPath() {
    return bundledFilesDirectory() + QStringLiteral("/licences.json");
}

std::vector<GatheredPackage> readGatheredPackages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KestroError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") +
                          file.errorString());
    // Not throwing: a broken file is reported below as one that holds no list.
    const nlohmann::json document =
        nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    // The order of the tests matters. A failed parse gives a discarded value, which is no object,
    // and the key must be known to exist before it is indexed, because indexing a const document
    // does not create a missing one.
    if (!document.is_object() || !document.contains("packages") || !document["packages"].is_array())
        throw KestroError(path + QStringLiteral(" holds no package list"));
    std::vector<GatheredPackage> packages;
    for (const nlohmann::json& entry : document["packages"]) {
        if (!entry.is_object())
            continue;
        GatheredPackage package;
        package.source = textAt(entry, "source");
        package.version = textAt(entry, "version");
        package.license = textAt(entry, "license");
        package.copyright = textAt(entry, "copyright");
        package.engine = entry.value("engine", false);
        if (const auto binaries = entry.find("binaries"); binaries != entry.end() && binaries->is_array()) {
            for (const nlohmann::json& binary : *binaries) {
                if (binary.is_string())
                    package.binaries << QString::fromStdString(binary.get<std::string>());
            }
        }
        if (!package.source.isEmpty())
            packages.push_back(std::move(package));
    }
    return packages;
}

// Both parts are encoded because a Debian version may hold characters with a meaning in URLs:
// "1:2.0+x" is put into the path as "1%3A2.0%2Bx".
QUrl snapshotUrl(const QString& source, const QString& version) {
    return QUrl(QStringLiteral("https://snapshot.debian.org/package/") +
                QString::fromUtf8(QUrl::toPercentEncoding(source)) + QLatin1Char('/') +
                QString::fromUtf8(QUrl::toPercentEncoding(version)) + QLatin1Char('/'));
}

} // namespace kestro
