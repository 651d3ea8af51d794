#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace kestro {

// A font face the engine can draw CJK subtitles with.
struct CjkFontInfo {
    QString file;
    // The locales the face serves, where the font source names them.
    QStringList locales;
    // The face's index inside a collection file.
    int ttcIndex = 0;
    qint64 sizeBytes = 0;
    // How the face was recognised ("bundled" for the app's own fonts).
    QString matchedBy;

    bool operator==(const CjkFontInfo&) const = default;
    // "file", "locales", "ttcIndex", "sizeBytes", "matchedBy", in this order.
    nlohmann::ordered_json toJson() const;
};

} // namespace kestro
