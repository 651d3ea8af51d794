import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The log options: view, export (disabled while an export runs), copy, clear and diagnostics.
// Choosing an entry closes the dialog with its name.
SettingsDialogFrame {
    id: dialog
    objectName: "logOptionsDialog"

    property bool exporting: false
    property string exportSubtitle

    maxWidth: 400
    title: qsTrId("settings.logs.dialogTitle")
    contentHeight: entries.implicitHeight

    Flickable {
        width: dialog.bodyWidth
        height: dialog.bodyHeight
        contentHeight: entries.implicitHeight
        clip: true

        Column {
            id: entries
            width: dialog.bodyWidth

            FocusableListTile {
                objectName: "logOptionsView"
                width: parent.width
                icon: "visibility"
                title: qsTrId("settings.logs.viewLogs")
                subtitle: qsTrId("settings.logs.viewLogsSubtitle")
                autofocus: true
                onTap: dialog.close("view")
            }
            FocusableListTile {
                objectName: "logOptionsExport"
                width: parent.width
                enabled: !dialog.exporting
                icon: "file_download"
                leading: dialog.exporting ? exportBusy : null
                title: qsTrId("settings.logs.exportLogs")
                subtitle: dialog.exportSubtitle
                onTap: dialog.close("export")
            }
            FocusableListTile {
                objectName: "logOptionsCopy"
                width: parent.width
                icon: "content_copy"
                title: qsTrId("settings.logs.copyLogs")
                subtitle: qsTrId("settings.logs.copyLogsSubtitle")
                onTap: dialog.close("copy")
            }
            FocusableListTile {
                objectName: "logOptionsClear"
                width: parent.width
                icon: "delete_outline"
                iconColor: Theme.error
                title: qsTrId("settings.logs.clearLogs")
                subtitle: qsTrId("settings.logs.clearLogsSubtitle")
                onTap: dialog.close("clear")
            }
            FocusableListTile {
                objectName: "logOptionsDiagnostics"
                width: parent.width
                icon: "health_and_safety"
                title: qsTrId("settings.logs.diagnostics")
                subtitle: qsTrId("settings.logs.diagnosticsSubtitle")
                onTap: dialog.close("diagnostics")
            }
        }
    }
    Component {
        id: exportBusy
        BusyIndicator {
            objectName: "logOptionsExportBusy"
            width: 20
            height: 20
            running: true
        }
    }
}
