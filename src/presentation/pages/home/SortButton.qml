import QtQuick
import Kestro

// The round button beside "Media Library" that switches the sort mode; down moves to the
// first card of the grid.
TVFocusable {
    id: button

    property bool active: false
    signal toggled()

    width: 40
    height: 40
    enableFocusEffect: false
    scale: isFocused || hovered.hovered ? 1.08 : 1
    Behavior on scale { NumberAnimation { duration: 200 } }
    onSelect: button.toggled()

    HoverHandler { id: hovered }
    TapHandler { onTapped: button.toggled() }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.active ? Theme.primary : Qt.rgba(1, 1, 1, button.isFocused ? 0.2 : 0.08)
        border.width: button.isFocused ? 2 : 0
        border.color: "white"
        Icon {
            anchors.centerIn: parent
            name: button.active ? "check" : "swap_vert"
            size: 20
            color: "white"
        }
    }
}
