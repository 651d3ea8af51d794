import QtQuick
import Kestro

// A season tab: an underlined label, gold under the selected season. Its select acts on the
// key's release, and a release whose press began elsewhere does nothing.
TVFocusable {
    id: chip

    property string label
    property bool selected
    readonly property bool highlighted: mouse.containsMouse || showsRing

    enableFocusEffect: false
    focusScale: 1
    implicitWidth: text.implicitWidth + 8
    implicitHeight: text.implicitHeight + 18

    onSelect: CinemaHaptics.light()

    Text {
        id: text
        objectName: "seasonChipLabel"
        x: 4
        y: 8
        text: chip.label
        font.pixelSize: 14
        font.weight: chip.selected ? Font.Medium : Font.Normal
        color: chip.selected ? Theme.textPrimary : chip.highlighted ? Theme.textSecondary : Theme.textTertiary
    }
    Rectangle {
        objectName: "seasonChipUnderline"
        anchors.bottom: parent.bottom
        x: 4
        width: text.width
        height: 2
        visible: chip.selected || chip.highlighted
        color: chip.selected ? Theme.accentGold : Qt.rgba(1, 1, 1, 0.08)
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
}
