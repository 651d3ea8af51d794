#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// Device facts for QML. Pass the window's size: the first question decides the device type.
class DeviceUtilsViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DeviceUtils)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE bool isTV(qreal windowWidth, qreal windowHeight) const;
    Q_INVOKABLE bool isTablet(qreal windowWidth, qreal windowHeight) const;
    Q_INVOKABLE bool isPhone(qreal windowWidth, qreal windowHeight) const;
    Q_INVOKABLE bool isLargeScreen(qreal windowWidth, qreal windowHeight) const;
    Q_INVOKABLE void setDefaultOrientation(qreal windowWidth, qreal windowHeight) const;
};

// Haptic feedback for QML controls; nothing happens on a desktop.
class CinemaHapticsViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CinemaHaptics)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE void light() const;
    Q_INVOKABLE void medium() const;
    Q_INVOKABLE void selection() const;
};

} // namespace kestro
