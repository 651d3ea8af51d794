#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace kestro {

// The app's one icon set, Material Icons: the font, loaded once per process from the
// resources, and the glyph of each icon name ("check", "play_arrow"). The QML singleton
// `IconFont` that `Icon` draws with.
class IconFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    using QObject::QObject;

    // The font's family name, or an empty name when the font could not be loaded.
    static QString family();
    // The glyph of an icon name as text; empty for a name the set does not have.
    Q_INVOKABLE static QString glyph(const QString& name);
};

} // namespace kestro
