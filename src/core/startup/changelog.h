#pragma once

#include <QString>
#include <optional>

namespace kestro {

// Where changelog assets are looked up: the app's resources; tests install a folder of their
// own with ScopedInstance<ChangelogAssets>.
struct ChangelogAssets {
    QString root = QStringLiteral(":/");
    static ChangelogAssets& instance();
};

struct Changelog {
    // The changelog of an app version in the given language, falling back to English.
    static std::optional<QString> getChangelog(const QString& version, const QString& languageCode);
};

} // namespace kestro
