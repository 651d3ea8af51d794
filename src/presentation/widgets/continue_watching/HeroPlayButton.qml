import QtQuick
import Kestro

// The spotlight's round play button. It lies outside the focus chain (only the banner is a
// focus target), so only pointers reach it: it grows while hovered, shrinks while pressed, and
// a tap plays.
Item {
    id: button

    signal pressed()

    readonly property bool highlighted: mouse.containsMouse
    scale: mouse.pressed ? 0.9 : (highlighted ? 1.08 : 1.0)
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }
    activeFocusOnTab: false

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.highlighted ? Theme.secondary : Theme.primary
    }
    PlayGlyph {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: parent.width * 0.03
        width: parent.width * 0.42
        height: width
        color: Theme.white
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.pressed()
    }
}
