import QtQuick
import Kestro

// A label chip of the player's sheets: amber when selected, faint white otherwise. One focus
// stop whose select key and tap run `activated`.
TVFocusable {
    id: chip

    property string label
    property bool selected
    property real minWidth: 0
    signal activated()

    focusScale: 1.05
    borderRadius: 8
    borderWidth: 3
    animationDuration: 200
    onSelect: chip.activated()

    // The wrapper takes its size from its first child: this box gives the chip's own, which a
    // row may still widen, and the fill below follows whatever the chip ends up.
    Item {
        width: Math.max(chip.minWidth, text.implicitWidth + 28)
        height: 36
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: chip.selected ? Qt.rgba(1, 0.757, 0.027, 0.15) : Qt.rgba(1, 1, 1, 0.08)
        border.width: chip.selected ? 1 : 0
        border.color: Theme.playerAccent
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        color: chip.selected ? Theme.playerAccent : "white"
        font.pixelSize: 14
        font.weight: chip.selected ? Font.DemiBold : Font.Medium
    }
}
