import QtQuick
import Kestro

// A tag's name and dot in its colour on a faint tint of it; no tap action.
Rectangle {
    id: chip

    property string name
    property string colorHex
    property bool compact: false
    readonly property color tagColor: Theme.tagColor(colorHex)

    implicitWidth: row.implicitWidth + (compact ? 12 : 16)
    implicitHeight: row.implicitHeight + (compact ? 4 : 8)
    radius: height / 2
    color: Qt.rgba(tagColor.r, tagColor.g, tagColor.b, 0.15)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: chip.compact ? 4 : 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: chip.compact ? 5 : 7
            height: width
            radius: width / 2
            color: chip.tagColor
        }
        Text {
            text: chip.name
            color: chip.tagColor
            font.pixelSize: chip.compact ? 10 : 12
            font.weight: Font.Medium
        }
    }
}
