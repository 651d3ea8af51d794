import QtQuick
import Kestro

// A round top-bar button of the viewers: white at 20 % with a white icon; focused, a white
// ring and a soft glow. A tap or the key-down of select presses it.
ViewerPressItem {
    id: button

    property string icon

    width: 44
    height: 44

    Rectangle {
        anchors.centerIn: parent
        width: parent.width + 12
        height: width
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.4)
        opacity: button.activeFocus ? 0.5 : 0
        visible: opacity > 0
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.2)
        border.color: "white"
        border.width: button.activeFocus ? 2 : 0
    }
    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: 22
        color: "white"
    }
}
