import QtQuick
import Kestro

// One colour of the tag palette: a circle that a tap or a select release picks. The picked one
// has a white ring, a glow of its colour and a check mark; on a TV device the focused one shows
// the ring and the glow too.
TVFocusable {
    id: option

    property string colorHex
    property bool selected: false
    signal picked()

    readonly property bool ringed: selected || showsRing

    width: 36
    height: 36
    enableFocusEffect: false
    focusScale: 1.0
    onSelect: option.picked()

    Rectangle {
        anchors.centerIn: parent
        width: 36 + (option.ringed ? 12 : 0)
        height: width
        radius: width / 2
        color: Theme.tagColor(option.colorHex)
        opacity: option.ringed ? 0.25 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.tagColor(option.colorHex)
        border.width: option.ringed ? 3 : 0
        border.color: Theme.white
        Behavior on border.width { NumberAnimation { duration: 150 } }
    }
    Icon {
        anchors.centerIn: parent
        visible: option.selected
        name: "check"
        size: 20
        color: Theme.white
    }
}
