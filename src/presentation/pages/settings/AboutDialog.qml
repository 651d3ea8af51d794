import QtQuick
import Kestro

// The app's name, version and one line about it; Close is focused.
SettingsDialogFrame {
    id: dialog
    objectName: "aboutDialog"

    property string versionText

    maxWidth: 460
    contentHeight: column.implicitHeight

    Column {
        id: column
        width: dialog.bodyWidth
        spacing: 16

        Row {
            spacing: 16
            Rectangle {
                width: 48
                height: 48
                radius: 12
                color: Theme.primary
                Icon {
                    anchors.centerIn: parent
                    name: "play_circle_filled"
                    size: 28
                    color: Theme.white
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: "Kestro"
                    color: Theme.textPrimary
                    font.pixelSize: 20
                    font.bold: true
                }
                Text {
                    objectName: "aboutVersion"
                    text: dialog.versionText.length > 0 ? dialog.versionText : "..."
                    color: Theme.textSecondary
                    font.pixelSize: 14
                }
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTrId("settings.about.description")
            color: Theme.textSecondary
            font.pixelSize: 14
        }
        DialogActionButton {
            objectName: "aboutClose"
            anchors.right: parent.right
            label: qsTrId("common.close")
            role: "primary"
            autofocus: true
            onPressed: dialog.close(undefined)
        }
    }
}
