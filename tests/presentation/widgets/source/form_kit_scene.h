#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QStringList>

#include "core/device/device_utils.h"
#include "presentation/widgets/focus_kit/focus_kit_scene.h"
#include "support/run_task.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {

// A source form's kit scene on the app's root view: a text field, buttons, a check-box tile, a
// closed section with a field and a last button. The page notes what ran and the Return
// presses and releases that reached it.
inline const QByteArray kFormKitScene = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property string events: ""
    property bool checked: false
    property string host: ""
    Keys.onPressed: (event) => { if (event.key === Qt.Key_Return && !event.isAutoRepeat) page.events += "page.press " }
    Keys.onReleased: (event) => { if (event.key === Qt.Key_Return && !event.isAutoRepeat) page.events += "page.release " }
    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 40
        Column {
            id: column
            x: 20; y: 20; width: 420; spacing: 8
            PremiumTextField {
                objectName: "host"; width: 420; label: "Host"; hint: "example.com"; prefixIcon: "dns"
                helperText: "The server's name"; focus: true; autofocus: true
                text: page.host
                onEdited: (text) => page.host = text
                validator: (text) => text.length === 0 ? "Please enter a host" : ""
            }
            PremiumFormButton { objectName: "go"; label: "Go"; role: "primary"; onActivated: page.events += "go " }
            PremiumFormButton { objectName: "off"; label: "Off"; actionEnabled: false; onActivated: page.events += "off " }
            PremiumCheckboxTile {
                objectName: "tile"; width: 420; title: "Legacy"; subtitle: "Older servers"; value: page.checked
                onToggled: (value) => { page.checked = value; page.events += "tile." + value + " " }
            }
            ExpandableSection {
                objectName: "section"; width: 420; title: "Advanced"
                PremiumTextField {
                    objectName: "port"; label: "Port"; hint: "8096"; prefixIcon: "lan"; text: "abc"
                    validator: (text) => isNaN(Number(text)) ? "Port must be a number" : ""
                }
            }
            PremiumFormButton { objectName: "last"; label: "Last"; onActivated: page.events += "last " }
            ActionButtonRow { objectName: "row"; width: 420; hasTest: true }
        }
    }
}
)";

class FormKitScene : public FocusKitScene {
protected:
    void arrow(Qt::Key key) {
        send(QEvent::KeyPress, key, false);
        send(QEvent::KeyRelease, key, false);
    }
    void resize(int width) {
        app.window().resize(width, 800);
        processEventsUntil([&] { return app.window().width() == width; });
        app.view().waitForFrame();
    }
    // The scene's stop that holds the keyboard: the named item at or above the focused one.
    std::string stop() const {
        static const QStringList names{"host", "go", "off", "tile", "section", "port", "last", "row"};
        for (auto* item = qobject_cast<QQuickItem*>(QGuiApplication::focusObject()); item; item = item->parentItem()) {
            if (names.contains(item->objectName()))
                return item->objectName().toStdString();
        }
        return "<none>";
    }
    // The input method went away and took the focus with it: the focused item lets it go, and
    // only a focus scope above holds it.
    void dropFocus() {
        if (auto* item = qobject_cast<QQuickItem*>(QGuiApplication::focusObject()))
            item->setFocus(false);
    }
    QQuickItem* sectionHeader() { return app.item(QStringLiteral("expandableSectionHeader")); }
};

} // namespace kestro::test
