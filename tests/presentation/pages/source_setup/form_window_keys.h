#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

namespace kestro::test {

// Keys as a keyboard sends them to a source form's window: select (Return down and up), back
// (Escape), typing, and a field's text input emptied and typed into.
class FormWindowKeys {
public:
    explicit FormWindowKeys(QQuickWindow& window) : window_(window) {}

    void send(QEvent::Type type, Qt::Key key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window_, &event);
    }
    void select() {
        send(QEvent::KeyPress, Qt::Key_Return);
        send(QEvent::KeyRelease, Qt::Key_Return);
    }
    void back() {
        send(QEvent::KeyPress, Qt::Key_Escape);
        send(QEvent::KeyRelease, Qt::Key_Escape);
    }
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(&window_, c.toLatin1());
    }
    // Puts the keyboard into a field's text input and empties it; false when the field has none.
    bool clear(QQuickItem* field) {
        auto* editor = field->property("editor").value<QQuickItem*>();
        if (!editor)
            return false;
        editor->forceActiveFocus();
        QTest::keyClick(&window_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window_, Qt::Key_Backspace);
        return true;
    }

private:
    QQuickWindow& window_;
};

} // namespace kestro::test
