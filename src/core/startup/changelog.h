#pragma once

#include <QString>
#include <optional>

namespace kestro {

struct Changelog {
    // The changelog of an app version in the given language, falling back to English.
    static std::optional<QString> getChangelog(const QString& version, const QString& languageCode);
    // Where changelog assets are looked up; tests point it at a folder of their own.
    static void setAssetRootForTesting(const QString& root);
};

} // namespace kestro
