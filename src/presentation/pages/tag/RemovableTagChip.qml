import QtQuick
import Kestro

// A selected tag in the filter bar's search line; only its close icon removes it.
Rectangle {
    id: chip

    property string name
    property string colorHex
    // The filter bar's search line keeps its chips out of the remote's reach.
    property bool focusable: true
    signal remove()

    readonly property color tagColor: Theme.tagColor(colorHex)

    implicitWidth: row.implicitWidth + 14
    implicitHeight: 26
    radius: height / 2
    color: Qt.rgba(tagColor.r, tagColor.g, tagColor.b, 0.2)
    border.width: 1
    border.color: Qt.rgba(tagColor.r, tagColor.g, tagColor.b, 0.4)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: chip.tagColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.name
            color: chip.tagColor
            font.pixelSize: 12
        }
        TVFocusable {
            objectName: "removeTag_" + chip.name
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            enableFocusEffect: false
            canRequestFocus: chip.focusable
            onSelect: chip.remove()
            Icon {
                anchors.centerIn: parent
                name: "close"
                size: 14
                color: Qt.rgba(chip.tagColor.r, chip.tagColor.g, chip.tagColor.b, 0.7)
            }
        }
    }
}
