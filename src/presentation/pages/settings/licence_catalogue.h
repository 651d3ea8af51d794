#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace kestro {

// One Debian source package the app loads, as the build gathered it into licences.json.
struct GatheredPackage {
    QString source;
    QString version;
    QStringList binaries;
    // libmpv's own package or one that libmpv links directly.
    bool engine = false;
    // The License of the copyright file's "Files: *" paragraph; empty when the file is no DEP-5
    // one.
    QString license;
    // The whole /usr/share/doc/<package>/copyright.
    QString copyright;

    bool operator==(const GatheredPackage&) const = default;
};

// Where the build put the gathered licences: beside the bundled fonts.
QString gatheredLicencesPath();

// The packages of a licences.json, in its order. Throws when the file cannot be read or is no
// such list. Blocking: run it off the UI thread.
std::vector<GatheredPackage> readGatheredPackages(const QString& path);

// The Debian archive's page that keeps this exact version's source.
QUrl snapshotUrl(const QString& source, const QString& version);

} // namespace kestro
