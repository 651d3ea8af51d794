/*
 * Finds a changelog by trying file names in order of preference and returning the first that
 * opens, even if it is empty.
 */
#include "core/startup/changelog.h"

#include <QFile>
#include <QStringList>

namespace kestro {

ChangelogAssets& ChangelogAssets::instance() {
    static ChangelogAssets assets;
    return assets;
}

std::optional<QString> Changelog::getChangelog(const QString& version,
                                               const QString& languageCode) {
    QStringList codes{languageCode};
    if (languageCode != QLatin1String("en")) codes.append(QStringLiteral("en"));
    // Language outranks suffix: version 1.2 in "de" tries 1.2_de_apple.md, 1.2_de.md,
    // 1.2_en_apple.md, then 1.2_en.md. A request for "en" tries just the last two.
    for (const QString& code : codes) {
        for (const char* suffix : {"_apple", ""}) {
            const QString name = QStringLiteral("assets/changelogs/%1_%2%3.md")
                                     .arg(version, code, QLatin1String(suffix));
            QFile file(ChangelogAssets::instance().root + name);
            if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll());
        }
    }
    return std::nullopt;
}

} // namespace kestro
