import QtQuick
import Kestro

// A row of the player's sheets as one focus stop: a leading icon, a title with an optional
// note or detail line under it, and a trailing text, chevron or switch. Select and tap run
// `activated`.
TVFocusable {
    id: row

    property string icon
    property string title
    property string trailing
    property string note
    property string description
    property bool chevron: false
    property bool hasSwitch: false
    property bool switchOn: false
    property bool selected: false
    property bool warn: false
    property var tags: []
    signal activated()

    focusScale: 1.05
    borderRadius: 10
    borderWidth: 3
    animationDuration: 200
    implicitHeight: Math.max(52, texts.implicitHeight + 20)
    onSelect: row.activated()

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: row.selected ? Qt.rgba(1, 0.757, 0.027, 0.15) : Qt.rgba(1, 1, 1, 0.04)
        border.width: row.selected ? 1 : 0
        border.color: Theme.playerAccent
    }
    Icon {
        id: lead
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        name: row.icon
        size: 22
        color: row.selected ? Theme.playerAccent : Qt.rgba(1, 1, 1, 0.7)
    }
    Column {
        id: texts
        x: lead.x + 34
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - x - tail.width - 24
        spacing: 2
        Row {
            width: parent.width
            spacing: 6
            Text {
                id: titleText
                objectName: "sheetRowTitle"
                text: row.title
                color: "white"
                font.pixelSize: 15
                font.weight: row.selected ? Font.DemiBold : Font.Medium
                elide: Text.ElideRight
                width: Math.min(implicitWidth, parent.width - tagRow.width - 12)
            }
            Row {
                id: tagRow
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: row.tags
                    TrackTag { required property var modelData; label: modelData.label; tint: modelData.color }
                }
                Icon {
                    visible: row.warn
                    name: "warning"
                    size: 16
                    color: "orange"
                }
            }
        }
        Text {
            visible: text.length > 0
            width: parent.width
            text: row.note
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Text {
            visible: text.length > 0
            width: parent.width
            text: row.description
            color: Qt.rgba(1, 1, 1, 0.38)
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }
    Row {
        id: tail
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            visible: row.trailing.length > 0
            text: row.trailing
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 13
            font.family: "monospace"
            elide: Text.ElideRight
            width: Math.min(implicitWidth, 200)
            anchors.verticalCenter: parent.verticalCenter
        }
        Icon { visible: row.chevron; name: "chevron_right"; size: 20; color: Qt.rgba(1, 1, 1, 0.5) }
        // The switch ignores pointer input: a tap anywhere on the row toggles it.
        Rectangle {
            visible: row.hasSwitch
            width: 40
            height: 22
            radius: 11
            color: row.switchOn ? Theme.playerAccent : Qt.rgba(1, 1, 1, 0.2)
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                width: 18
                height: 18
                radius: 9
                y: 2
                x: row.switchOn ? parent.width - width - 2 : 2
                color: "white"
            }
        }
    }
}
