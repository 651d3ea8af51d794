#pragma once

#include <QObject>
#include <QQuickItem>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {

// The phase of a key event a QML handler passes on: Keys.onPressed or onReleased, and the
// event's isAutoRepeat.
std::optional<KeyPhase> qmlKeyPhase(bool pressed, bool autoRepeat);

// The key steps of the remote-scrollable views over a Flickable, for their QML. Each answers
// {"handled": bool} with "target" (the contentY to animate to) when the key scrolls.
class RemoteScroll : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QVariantMap textStep(int key, bool pressed, bool autoRepeat,
                                     QQuickItem* flickable) const;
    // Leaving the body moves the focus to the next control after `body` here.
    Q_INVOKABLE QVariantMap bodyStep(int key, bool pressed, bool autoRepeat, QQuickItem* flickable,
                                     QQuickItem* body) const;
    Q_INVOKABLE QVariantMap notesStep(int key, bool pressed, bool autoRepeat,
                                      QQuickItem* flickable) const;
    // The content lies past the viewport.
    Q_INVOKABLE bool overflows(QQuickItem* flickable) const;
    // Scrolled to the end, or the content fits.
    Q_INVOKABLE bool atEnd(QQuickItem* flickable) const;

    // The text cut into blocks of at most 40 whole lines; joined with line breaks they are the
    // text again.
    Q_INVOKABLE QStringList lineBlocks(const QString& text) const;

    // Scrolls every Flickable around `item` so that it shows (ensureFocusedVisible).
    Q_INVOKABLE void ensureVisible(QQuickItem* item) const;

    // Focuses the first focus stop after everything inside `container`, in tab order.
    static bool focusNextAfter(QQuickItem* container);
};

} // namespace kestro
