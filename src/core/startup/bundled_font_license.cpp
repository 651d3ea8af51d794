/*
 * Gives the licence registry, for each bundled font, its name and a callback that reads the
 * licence text from the app's resources.
 */
#include "core/startup/bundled_font_license.h"

#include <QFile>

#include "toolkit/license_registry.h"

namespace kestro {

namespace {

void addLicenseFile(const QString& package, const QString& resource) {
    // The path is captured by copy because the callback may outlive this call; a resource that
    // cannot be opened yields an empty text.
    LicenseRegistry::addLicense({package}, [resource] {
        QFile file(resource);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    });
}

} // namespace

void registerBundledFontLicenses() {
    addLicenseFile(QStringLiteral("Noto Sans CJK"),
                   QStringLiteral(":/assets/licenses/noto_sans_cjk.txt"));
    addLicenseFile(QStringLiteral("Material Icons"),
                   QStringLiteral(":/assets/licenses/material_icons.txt"));
}

} // namespace kestro
