import QtQuick
import Kestro

// The round icon button of the landscape detail page (its back button).
LandscapeIconButtonItem {
    id: button

    property string icon: "arrow_back"

    implicitWidth: 48
    implicitHeight: 48

    Rectangle {
        objectName: "landscapeIconFill"
        anchors.fill: parent
        radius: 24
        color: button.highlighted ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0, 0, 0, 0.3)
        border.width: button.highlighted ? 2 : 0
        border.color: "white"
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: 24
        color: "white"
    }
}
