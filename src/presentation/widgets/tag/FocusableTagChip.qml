import QtQuick
import Kestro

// A tag chip of the selector sheet: a tap or a select release toggles it. On a TV device the
// focused chip gets a ring and a glow in the tag's colour.
TVFocusable {
    id: wrapper

    property string name
    property string colorHex
    property bool selected: false
    signal toggled()

    readonly property color tagColor: Theme.tagColor(colorHex)
    readonly property bool ringed: showsRing

    width: chip.implicitWidth + 4
    height: chip.implicitHeight + 4
    enableFocusEffect: false
    onSelect: wrapper.toggled()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: wrapper.ringed ? 2 : 0
        border.color: wrapper.tagColor
        Behavior on border.width { NumberAnimation { duration: 150 } }
    }
    TagChip {
        id: chip
        anchors.centerIn: parent
        name: wrapper.name
        colorHex: wrapper.colorHex
        selected: wrapper.selected
        // The wrapper takes the pointer: one tap, one toggle.
        enabled: false
    }
}
