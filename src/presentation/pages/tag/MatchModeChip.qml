import QtQuick
import Kestro

// The compact ALL/ANY switch of the filter bar's search line; a click hands the other mode.
TVFocusable {
    id: chip

    property bool matchAll: true
    signal toggle(bool matchAll)

    width: label.implicitWidth + 16
    height: label.implicitHeight + 8
    enableFocusEffect: false
    onSelect: chip.toggle(!chip.matchAll)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.15)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.matchAll ? "ALL" : "ANY"
        color: Theme.primary
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
