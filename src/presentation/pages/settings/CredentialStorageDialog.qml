import QtQuick
import Kestro

// Where saved passwords and sign-ins live, and after the migration the notice about old
// backups; reaching the end of the body counts the notice as read.
SettingsDialogFrame {
    id: dialog
    objectName: "credentialStorageDialog"

    maxWidth: 460
    icon: "lock"
    title: qsTrId("credentials.settings.title")
    contentHeight: texts.implicitHeight + 16 + 44

    CredentialStorageDialogModel {
        id: dialogModel
    }
    Component.onCompleted: dialogModel.start()

    RemoteScrollableBody {
        id: scroller
        objectName: "credentialStorageBody"
        width: dialog.bodyWidth
        height: dialog.bodyHeight - close.height - 16
        onReachedEnd: if (dialogModel.showsNotice) dialogModel.reachedEnd()

        Column {
            id: texts
            width: dialog.bodyWidth
            spacing: 12
            Text {
                objectName: "credentialStorageCurrent"
                width: parent.width
                wrapMode: Text.Wrap
                text: dialogModel.currentText
                color: Theme.textPrimary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: dialogModel.introText
                color: Theme.textSecondary
                font.pixelSize: 14
            }
            Text {
                objectName: "credentialStorageNotice"
                visible: dialogModel.showsNotice
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTrId("credentials.settings.migrationNote")
                color: Theme.textSecondary
                font.pixelSize: 14
            }
            Text {
                visible: dialogModel.showsNotice
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTrId("credentials.settings.revokeAdvice")
                color: Theme.textPrimary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
    }
    DialogActionButton {
        id: close
        objectName: "credentialStorageClose"
        y: dialog.bodyHeight - height
        anchors.right: parent.right
        label: qsTrId("common.close")
        role: "primary"
        autofocus: true
        onPressed: dialog.close(undefined)
    }
}
