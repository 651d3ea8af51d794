import QtQuick
import Kestro

// The player's keyboard shortcuts: one row per key with its description, and OK.
FocusScope {
    id: dialog
    objectName: "playerShortcutsDialog"

    property AppRoute route

    width: 360
    height: content.implicitHeight + 48
    anchors.centerIn: parent

    // [keys, text id] per row, from the player's key table.
    property var rows: []

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusLarge
        color: Theme.cardColor
        MouseArea { anchors.fill: parent }
    }

    Column {
        id: content
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 10

        Row {
            spacing: 8
            Icon { name: "keyboard"; size: 24; color: Theme.textPrimary }
            Text {
                text: qsTrId("player.keyboardShortcuts")
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
        }
        Repeater {
            model: dialog.rows
            Row {
                required property var modelData
                spacing: 12
                Item {
                    width: 100
                    height: 26
                    Rectangle {
                        anchors.right: parent.right
                        width: keyText.implicitWidth + 12
                        height: parent.height
                        radius: 6
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
                        Text {
                            id: keyText
                            anchors.centerIn: parent
                            text: modelData[0]
                            font.family: "monospace"
                            font.bold: true
                            color: Theme.textPrimary
                        }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTrId(modelData[1])
                    color: Theme.textSecondary
                }
            }
        }
        DialogActionButton {
            objectName: "playerShortcutsOk"
            anchors.right: parent.right
            label: "OK"
            role: "primary"
            autofocus: true
            onPressed: Router.removeRoute(dialog.route)
        }
    }
}
