import QtQuick
import Kestro

// The question before every saved password and sign-in is forgotten.
SettingsConfirmDialog {
    objectName: "resetCredentialsDialog"
    buttonPrefix: "resetCredentials"
    title: qsTrId("credentials.settings.resetConfirmTitle")
    message: qsTrId("credentials.settings.resetConfirmMessage")
    confirmLabel: qsTrId("credentials.settings.resetConfirm")
}
