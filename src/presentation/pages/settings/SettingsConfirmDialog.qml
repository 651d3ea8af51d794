import QtQuick
import Kestro

// A question before something is deleted: Cancel (focused first) answers false, the confirm
// button true; dismissing it answers nothing.
SettingsDialogFrame {
    id: dialog

    property string message
    property string confirmLabel: qsTrId("common.clear")
    property string confirmRole: "destructive"
    property string buttonPrefix: "settingsConfirm"

    contentHeight: Math.min(messageText.implicitHeight, 320) + 16 + 44

    RemoteScrollableBody {
        width: dialog.bodyWidth
        height: dialog.bodyHeight - buttons.height - 16
        Text {
            id: messageText
            width: dialog.bodyWidth
            wrapMode: Text.Wrap
            text: dialog.message
            color: Theme.textSecondary
            font.pixelSize: 14
        }
    }
    Row {
        id: buttons
        y: dialog.bodyHeight - height
        width: dialog.bodyWidth
        spacing: 16
        DialogActionButton {
            objectName: dialog.buttonPrefix + "Cancel"
            width: (buttons.width - buttons.spacing) / 2
            label: qsTrId("common.cancel")
            role: "neutral"
            autofocus: true
            onPressed: dialog.close(false)
        }
        DialogActionButton {
            objectName: dialog.buttonPrefix + "Confirm"
            width: (buttons.width - buttons.spacing) / 2
            label: dialog.confirmLabel
            role: dialog.confirmRole
            onPressed: dialog.close(true)
        }
    }
}
