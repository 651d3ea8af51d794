#pragma once

#include <QRgb>
#include <QString>
#include <optional>

namespace kestro {

// The brand of one source type as its cards draw it: the type's key ("smb", "emby", ...,
// "playlist"), a short label, a logo asset when the brand has one, an icon of the app's icon
// set and a gradient pair.
struct SourceBrandConfig {
    QString key;
    QString label;
    std::optional<QString> logoAsset;
    QString icon;
    QRgb gradientStart;
    QRgb gradientEnd;

    bool operator==(const SourceBrandConfig&) const = default;

    // The row of a type key; an unknown key gets the SMB row, the first type's.
    static const SourceBrandConfig& of(const QString& key);
};

} // namespace kestro
