import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The diagnostics bundle served on the local network: its address, a curl line, how often it
// was fetched and how long it lasts; closing the dialog stops the share.
SettingsDialogFrame {
    id: dialog
    objectName: "shareDiagnosticsDialog"

    maxWidth: 560
    title: qsTrId("settings.diagnostics.diagnosticsSharing")
    contentHeight: views.implicitHeight

    readonly property real scale: DeviceUtils.isTV(width, height) ? 1.2 : 1

    ShareDiagnosticsDialogModel {
        id: shareModel
        window: dialog.Window.window
    }
    Component.onCompleted: shareModel.start()

    Flickable {
        width: dialog.bodyWidth
        height: dialog.bodyHeight
        contentHeight: views.implicitHeight
        clip: true

        Column {
            id: views
            width: dialog.bodyWidth
            spacing: 10

            // Building.
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: shareModel.viewState === "building"
                running: visible
            }
            Text {
                objectName: "shareBuilding"
                visible: shareModel.viewState === "building"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("settings.diagnostics.building")
                color: Theme.textSecondary
                font.pixelSize: 13 * dialog.scale
            }

            // Sharing.
            Column {
                visible: shareModel.viewState === "sharing"
                width: parent.width
                spacing: 6
                Text {
                    text: qsTrId("settings.diagnostics.shareOpenHint")
                    color: Theme.textSecondary
                    font.pixelSize: 13 * dialog.scale
                }
                Text {
                    objectName: "shareScheme"
                    text: shareModel.schemeText
                    color: Theme.textSecondary
                    font.pixelSize: 13 * dialog.scale
                }
                Text {
                    objectName: "shareHost"
                    text: shareModel.hostText
                    color: Theme.textPrimary
                    font.family: "monospace"
                    font.bold: true
                    font.pixelSize: 22 * dialog.scale
                }
                Text {
                    objectName: "shareToken"
                    text: shareModel.tokenText
                    color: Theme.primary
                    font.family: "monospace"
                    font.bold: true
                    font.letterSpacing: 2
                    font.pixelSize: 28 * dialog.scale
                }
                Text {
                    text: qsTrId("settings.diagnostics.shareTerminalHint")
                    color: Theme.textSecondary
                    font.pixelSize: 13 * dialog.scale
                }
                TextEdit {
                    objectName: "shareCommand"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: shareModel.commandText
                    color: Theme.textPrimary
                    font.family: "monospace"
                    font.pixelSize: 12 * dialog.scale
                }
                Text {
                    objectName: "shareStatus"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: shareModel.statusText
                    color: Theme.textSecondary
                    font.pixelSize: 13 * dialog.scale
                }
                Row {
                    spacing: 8
                    Icon {
                        name: "warning_amber"
                        size: 16 * dialog.scale
                        color: Theme.warning
                    }
                    Text {
                        width: views.width - 32
                        wrapMode: Text.Wrap
                        text: qsTrId("settings.diagnostics.shareNotice")
                        color: Theme.warning
                        font.pixelSize: 12 * dialog.scale
                    }
                }
                DialogActionButton {
                    objectName: "shareStop"
                    label: qsTrId("settings.diagnostics.stopSharing")
                    role: "neutral"
                    // Each view's button holds the focus while its view shows.
                    focus: shareModel.viewState === "sharing"
                    onPressed: shareModel.stopSharing()
                }
            }

            // Failed or stopped: final, with Close.
            Icon {
                visible: shareModel.viewState === "failed" || shareModel.viewState === "stopped"
                anchors.horizontalCenter: parent.horizontalCenter
                name: shareModel.viewState === "failed" ? "error_outline" : "check_circle"
                color: shareModel.viewState === "failed" ? Theme.error : Theme.success
            }
            Text {
                objectName: "shareOutcome"
                visible: shareModel.viewState === "failed" || shareModel.viewState === "stopped"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: shareModel.viewState === "failed"
                      ? shareModel.failureText
                      : qsTrId("settings.diagnostics.sharingStopped")
                color: Theme.textPrimary
                font.pixelSize: 14
            }
            DialogActionButton {
                objectName: "shareClose"
                visible: shareModel.viewState === "failed" || shareModel.viewState === "stopped"
                anchors.horizontalCenter: parent.horizontalCenter
                label: qsTrId("common.close")
                role: "primary"
                focus: visible
                onPressed: dialog.close(undefined)
            }
        }
    }
}
