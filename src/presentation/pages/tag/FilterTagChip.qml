import QtQuick
import Kestro

// A tag of the filter panel with the number of media carrying it; selected ones are filled
// stronger, outlined in the tag's colour and glow.
TVFocusable {
    id: chip

    property string name
    property string colorHex
    property int mediaCount: 0
    property bool isSelected: false
    signal activated()

    readonly property color tagColor: Theme.tagColor(colorHex)

    width: row.implicitWidth + 24
    height: row.implicitHeight + 14
    borderRadius: height / 2
    onSelect: chip.activated()

    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        radius: height / 2
        visible: chip.isSelected
        color: Qt.rgba(chip.tagColor.r, chip.tagColor.g, chip.tagColor.b, 0.4)
        opacity: 0.4
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(chip.tagColor.r, chip.tagColor.g, chip.tagColor.b, chip.isSelected ? 0.3 : 0.15)
        border.width: chip.isSelected ? 2 : 1
        border.color: chip.isSelected ? chip.tagColor
                                      : Qt.rgba(chip.tagColor.r, chip.tagColor.g, chip.tagColor.b, 0.3)
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: chip.tagColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.name
            color: chip.tagColor
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "filterTagCount"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.mediaCount
            color: Qt.rgba(chip.tagColor.r, chip.tagColor.g, chip.tagColor.b, 0.6)
            font.pixelSize: 11
        }
    }
}
