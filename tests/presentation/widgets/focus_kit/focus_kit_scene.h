#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QString>
#include <gtest/gtest.h>

#include "presentation/widgets/focus_kit/view_timers.h"
#include "support/app_view_fixture.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {

// A scene of kit controls shown as a page of the app's root view, on a scripted clock with
// scripted view timers. Scenes note what ran in their page's `events` text.
class FocusKitScene : public ::testing::Test {
protected:
    QQuickItem* show(const QByteArray& qml) {
        page = app.showPage(qml);
        return page;
    }
    // What ran since the last call, and starts afresh.
    QString events() {
        const QString text = page->property("events").toString().trimmed();
        page->setProperty("events", QString());
        return text;
    }
    // Return as the window gets it from the platform.
    void press(bool autoRepeat = false) { send(QEvent::KeyPress, Qt::Key_Return, autoRepeat); }
    void release() { send(QEvent::KeyRelease, Qt::Key_Return, false); }
    void send(QEvent::Type type, Qt::Key key, bool autoRepeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&app.window(), &event);
    }
    void focus(const char* name) { app.item(QString::fromLatin1(name))->forceActiveFocus(); }
    QPoint centreOf(const char* name) {
        QQuickItem* item = app.item(QString::fromLatin1(name));
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    AppViewFixture app;
    QQuickItem* page = nullptr;
};

} // namespace kestro::test
