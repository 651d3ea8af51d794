import QtQuick
import Kestro

// One protocol tile of the media-server forms: its icon and label, an accent fill while
// selected (stronger while focused), a white border and glow while focused.
MediaServerFormStop {
    id: tile

    property string label
    property string icon
    property bool selected: false
    property color accentColor: Theme.primary

    implicitHeight: 48
    activeFocusOnTab: true

    Rectangle {
        id: glow
        anchors.fill: parent
        anchors.margins: -4
        radius: 16
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.25)
        border.width: 4
        visible: tile.isFocused
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: tile.selected ? Qt.rgba(tile.accentColor.r, tile.accentColor.g, tile.accentColor.b,
                                       tile.isFocused ? 0.3 : 0.2)
                             : Qt.rgba(1, 1, 1, 0.05)
        border.color: tile.isFocused ? "white" : tile.selected ? tile.accentColor : Qt.rgba(1, 1, 1, 0.12)
        border.width: tile.isFocused ? 2 : 1
    }

    Row {
        anchors.centerIn: parent
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: tile.icon
            size: 18
            color: tile.selected ? tile.accentColor : Theme.textSecondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: tile.label
            color: tile.selected ? Theme.textPrimary : Theme.textSecondary
            font.pixelSize: 14
            font.weight: tile.selected ? Font.DemiBold : Font.Normal
        }
    }
}
