#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The box decorations of thumbnails, badges and media cards, as maps that MediaSurface.qml
// draws: "color", "borderColor", "borderWidth", "radius", and for a glow "glowColor" and
// "glowRadius" (a glow colour with alpha 0 means none). The gradient overlay is "top" and
// "bottom" colours.
class MediaDecorations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit MediaDecorations(QObject* parent = nullptr);

    // Rounded corners; a soft shadow of the glow colour when one is given.
    Q_INVOKABLE static QVariantMap thumbnailDecoration(const QVariant& glowColor = {});
    // Transparent at the top to a dark shade at the bottom.
    Q_INVOKABLE static QVariantMap thumbnailGradientOverlay();
    Q_INVOKABLE static QVariantMap badgeDecoration();
    // A faint fill and border of the colour.
    Q_INVOKABLE static QVariantMap statusBadgeDecoration(const QColor& color);
    // Focused on a TV device: the blue focus border and glow; else with an accent: its tint
    // and border; else a faint white fill and border.
    Q_INVOKABLE static QVariantMap cardDecoration(const QVariant& accentColor, bool focusedOnTV);
    // The faint red surface behind a card being swiped away.
    Q_INVOKABLE static QVariantMap dismissibleDecoration();
};

} // namespace kestro
