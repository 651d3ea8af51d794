import QtQuick
import Kestro

// The question before every log file is deleted.
SettingsConfirmDialog {
    objectName: "clearLogsDialog"
    buttonPrefix: "clearLogs"
    maxWidth: 400
    title: qsTrId("settings.logs.clearConfirmTitle")
    message: qsTrId("settings.logs.clearConfirmMessage")
}
