/*
 * Builds the colours, borders and radii of media surfaces as plain maps for QML. Most methods
 * choose their tints and pass them to one helper, which fills the same six keys whatever the
 * decoration; the gradient overlay returns its own two-colour map. No state is kept, so a caller
 * must ask again when an accent or the focus changes.
 */
#include "presentation/widgets/media/media_decorations.h"

#include <optional>

#include "presentation/theme/app_theme_data.h"

namespace kestro {

namespace {

constexpr double kThumbnailRadius = 12.0;
constexpr double kCardRadius = 16.0;

QColor tinted(QRgb color, double opacity) {
    return QColor::fromRgba(withOpacity(color, opacity));
}

// The default glow is transparent with radius 0, so callers without a glow leave both out and the
// map still has its keys.
QVariantMap box(const QColor& color, const QColor& border, double borderWidth, double radius,
                const QColor& glow = Qt::transparent, double glowRadius = 0.0) {
    return {{QStringLiteral("color"), color},           {QStringLiteral("borderColor"), border},
            {QStringLiteral("borderWidth"), borderWidth}, {QStringLiteral("radius"), radius},
            {QStringLiteral("glowColor"), glow},        {QStringLiteral("glowRadius"), glowRadius}};
}

// A colour given from QML, or none for null, undefined or an invalid colour.
std::optional<QColor> colorOf(const QVariant& value) {
    // An absent value is sorted out before conversion; a value that does not convert to a valid
    // colour is caught after it.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QColor color = value.value<QColor>();
    return color.isValid() ? std::optional(color) : std::nullopt;
}

} // namespace

MediaDecorations::MediaDecorations(QObject* parent) : QObject(parent) {}

QVariantMap MediaDecorations::thumbnailDecoration(const QVariant& glowColor) {
    const std::optional<QColor> glow = colorOf(glowColor);
    QColor shadow = glow.value_or(Qt::transparent);
    // Scales the colour's own alpha instead of replacing it: an opaque glow ends at 0.35, one at
    // 0.8 ends at 0.28.
    if (glow)
        shadow.setAlphaF(shadow.alphaF() * 0.35);
    return box(Qt::transparent, Qt::transparent, 0.0, kThumbnailRadius, shadow, glow ? 12.0 : 0.0);
}

QVariantMap MediaDecorations::thumbnailGradientOverlay() {
    // Both ends are black, so only the alpha changes down the gradient, from 0 to 150 of 255,
    // about 59%.
    return {{QStringLiteral("top"), QColor(0, 0, 0, 0)},
            {QStringLiteral("bottom"), QColor(0, 0, 0, 150)}};
}

QVariantMap MediaDecorations::badgeDecoration() {
    return box(QColor(0, 0, 0, 180), Qt::transparent, 0.0, 6.0);
}

QVariantMap MediaDecorations::statusBadgeDecoration(const QColor& color) {
    return box(tinted(color.rgba(), 0.15), tinted(color.rgba(), 0.3), 1.0, 8.0);
}

QVariantMap MediaDecorations::cardDecoration(const QVariant& accentColor, bool focusedOnTV) {
    const AppThemeData& theme = kDefaultAppThemeData;
    // Focus is tested first, so a focused card looks the same with or without an accent.
    if (focusedOnTV)
        return box(tinted(theme.primary, 0.18), QColor::fromRgba(theme.primary), 2.0, kCardRadius,
                   tinted(theme.primary, 0.45), 16.0);
    if (const std::optional<QColor> accent = colorOf(accentColor))
        return box(tinted(accent->rgba(), 0.12), tinted(accent->rgba(), 0.35), 1.0, kCardRadius);
    return box(QColor::fromRgba(theme.white6), QColor::fromRgba(theme.white8), 1.0, kCardRadius);
}

QVariantMap MediaDecorations::dismissibleDecoration() {
    // Uses the card's own radius, so its corners line up with those of the card sliding over it.
    return box(tinted(kDefaultAppThemeData.error, 0.15), tinted(kDefaultAppThemeData.error, 0.3),
               1.0, kCardRadius);
}

} // namespace kestro
