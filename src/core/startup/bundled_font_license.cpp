#include "core/startup/bundled_font_license.h"

#include <QFile>

#include "toolkit/license_registry.h"

namespace kestro {

void registerBundledFontLicense() {
    LicenseRegistry::addLicense({QStringLiteral("Noto Sans CJK")}, [] {
        QFile file(QStringLiteral(":/assets/licenses/noto_sans_cjk.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    });
}

} // namespace kestro
