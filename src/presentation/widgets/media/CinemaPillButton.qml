import QtQuick
import Kestro

// The pill-shaped action button of the source pages: white and black when primary, else a
// frosted, nearly clear one. Focused on a TV it grows a little and shows a ring and a shadow.
CinemaPillButtonItem {
    id: button

    property string icon
    property string label

    readonly property color ink: primary ? "black" : "white"

    implicitWidth: content.implicitWidth + 44
    implicitHeight: Math.max(46, content.implicitHeight + 22)

    scale: pressed ? 0.97 : highlighted ? 1.04 : hovered ? 1.02 : 1.0
    opacity: pressed ? 0.88 : 1
    Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    Behavior on opacity { NumberAnimation { duration: 120 } }

    // The soft shadow under a highlighted button.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        radius: 32
        color: Qt.rgba(0, 0, 0, 0.35)
        opacity: button.highlighted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
    }

    Rectangle {
        objectName: "cinemaPillBox"
        anchors.fill: parent
        radius: 32
        color: button.primary ? "white" : Qt.rgba(1, 1, 1, 0x0F / 255)
        border.width: button.primary ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0x14 / 255)
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon.length > 0
            name: button.icon
            size: 18
            color: button.ink
        }
        Text {
            objectName: "cinemaPillLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: button.ink
            font.pixelSize: 15
            font.weight: Font.DemiBold
            font.letterSpacing: 0.2
        }
    }

    // The ring, 2 outside the box.
    Rectangle {
        objectName: "cinemaPillRing"
        anchors.fill: parent
        anchors.margins: -2
        radius: 34
        color: "transparent"
        border.width: 2
        border.color: button.highlighted ? Qt.rgba(1, 1, 1, 0xEB / 255) : "transparent"
        Behavior on border.color { ColorAnimation { duration: 180 } }
    }
}
