import QtQuick
import Kestro

// One tag of the management list: its colour's tint with a label icon, its name and how many
// videos carry it. A tap or a select release opens its menu; on a TV device the focused row
// has a blue border and glow.
TVFocusable {
    id: row

    property string name
    property string colorHex
    property string usageText
    signal activated()

    readonly property bool ringed: showsRing
    readonly property color tagColor: Theme.tagColor(colorHex)

    height: 72
    enableFocusEffect: false
    focusScale: 1.0
    onSelect: row.activated()

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.cardColor
        border.width: row.ringed ? 2 : 1
        border.color: row.ringed ? Theme.primary : "transparent"
        Behavior on border.width { NumberAnimation { duration: 150 } }
    }
    Rectangle {
        id: badge
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 20
        color: Theme.tagBackgroundColor(row.colorHex)
        Icon {
            anchors.centerIn: parent
            name: "label"
            size: 20
            color: row.tagColor
        }
    }
    Column {
        anchors.left: badge.right
        anchors.leftMargin: 16
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: row.name
            color: Theme.textPrimary
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Text {
            objectName: "tagUsage"
            text: row.usageText
            color: Theme.textSecondary
            font.pixelSize: 13
        }
    }
    Icon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_right"
        size: 22
        color: Theme.textTertiary
    }
}
