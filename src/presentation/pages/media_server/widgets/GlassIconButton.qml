import QtQuick
import Kestro

// A round-cornered, translucent icon button of the source home's top bar.
TVFocusable {
    id: button

    property string icon
    property string tooltip

    implicitWidth: 44
    implicitHeight: 44
    focusScale: 1.05
    borderRadius: 12
    borderWidth: 3
    animationDuration: 200

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: hover.hovered ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(1, 1, 1, 0.10)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: 20
        color: "white"
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
