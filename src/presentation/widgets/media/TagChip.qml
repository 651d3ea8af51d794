import QtQuick
import Kestro

// A tag that can be picked: filled with its colour and with a check mark when selected, a
// faint tint of it otherwise. A tap emits `tapped`.
Rectangle {
    id: chip

    property string name
    property string colorHex
    property bool selected: false
    property bool compact: false
    signal tapped()

    readonly property color tagColor: Theme.tagColor(colorHex)
    readonly property color ink: selected ? Theme.white : tagColor

    implicitWidth: row.implicitWidth + (compact ? 14 : 20)
    implicitHeight: row.implicitHeight + (compact ? 6 : 10)
    radius: height / 2
    color: selected ? tagColor : Qt.rgba(tagColor.r, tagColor.g, tagColor.b, 0.15)
    Behavior on color { ColorAnimation { duration: 150 } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: chip.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.name
            color: chip.ink
            font.pixelSize: chip.compact ? 11 : 13
            font.weight: Font.Medium
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.selected
            name: "check"
            size: 14
            color: Theme.white
        }
    }
    TapHandler {
        onTapped: chip.tapped()
    }
}
