import QtQuick
import Kestro

// The diagnostic controls and facts: the engine log, the crash records, the share, and the
// credential storage and remote switches lines, which do nothing when chosen.
SettingsDialogFrame {
    id: dialog
    objectName: "diagnosticsDialog"

    maxWidth: 440
    maxHeight: Math.min(520, 0.9 * (parent ? parent.height : 600))
    title: qsTrId("settings.diagnostics.title")
    contentHeight: rows.implicitHeight

    DiagnosticsDialogModel {
        id: dialogModel
    }
    Component.onCompleted: dialogModel.start()

    Flickable {
        width: dialog.bodyWidth
        height: dialog.bodyHeight
        contentHeight: rows.implicitHeight
        clip: true

        Column {
            id: rows
            width: dialog.bodyWidth

            FocusableListTile {
                objectName: "diagnosticsEngineLog"
                width: parent.width
                icon: "terminal"
                title: qsTrId("settings.diagnostics.engineLog")
                subtitle: qsTrId("settings.diagnostics.engineLogSubtitle") + " · "
                          + qsTrId("settings.diagnostics.restartNote")
                autofocus: true
                trailing: engineLogSwitch
                onTap: dialogModel.setEngineLog(!dialogModel.engineLogEnabled)
            }
            FocusableListTile {
                objectName: "diagnosticsCrashRecords"
                width: parent.width
                icon: "report"
                title: qsTrId("settings.diagnostics.crashRecords")
                subtitle: qsTrId("settings.diagnostics.crashRecordsSubtitle")
                trailing: chevron
                onTap: {
                    dialog.close(undefined)
                    dialogModel.openCrashRecords()
                }
            }
            FocusableListTile {
                objectName: "diagnosticsShare"
                width: parent.width
                icon: "share"
                title: qsTrId("settings.diagnostics.shareDiagnosticsBundle")
                subtitle: qsTrId("settings.diagnostics.shareSubtitle")
                trailing: chevron
                onTap: {
                    dialog.close(undefined)
                    dialogModel.openShare()
                }
            }
            FocusableListTile {
                objectName: "diagnosticsCredentials"
                width: parent.width
                icon: "lock"
                title: qsTrId("credentials.settings.title")
                subtitle: dialogModel.credentialLabel
            }
            FocusableListTile {
                objectName: "diagnosticsRemoteSwitches"
                width: parent.width
                icon: "toggle_on"
                title: qsTrId("settings.diagnostics.remoteSwitches")
                subtitle: dialogModel.remoteSwitchesLabel
            }
        }
    }
    Component {
        id: engineLogSwitch
        FocusableSwitch {
            objectName: "diagnosticsEngineLogSwitch"
            // Only the pointer reaches it: the row is the focus stop.
            activeFocusOnTab: false
            value: dialogModel.engineLogEnabled
            onToggled: (value) => dialogModel.setEngineLog(value)
        }
    }
    Component {
        id: chevron
        Icon {
            name: "chevron_right"
            color: Theme.textSecondary
        }
    }
}
