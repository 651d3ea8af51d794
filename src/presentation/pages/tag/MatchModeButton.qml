import QtQuick
import Kestro

// One half of the tag panel's mode switch: filled and outlined in blue while selected.
TVFocusable {
    id: button

    property string label
    property bool isSelected: false
    signal activated()

    height: 40
    enableFocusEffect: true
    borderRadius: 10
    onSelect: button.activated()

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: button.isSelected ? Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.2) : "transparent"
        border.width: 1.5
        border.color: button.isSelected ? Theme.primary : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    Text {
        anchors.centerIn: parent
        text: button.label
        color: button.isSelected ? Theme.primary : Theme.textSecondary
        font.pixelSize: 14
        font.weight: button.isSelected ? Font.DemiBold : Font.Normal
    }
}
