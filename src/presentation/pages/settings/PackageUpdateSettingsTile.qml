import QtQuick
import Kestro

// The package-download flow's rows: "Check for Updates" with the flow's status (a dot on its
// icon while an offer waits), the automatic checks switch, and "Clear skipped version" while a
// version is skipped.
Column {
    id: tile
    width: parent ? parent.width : 320
    spacing: 8

    PackageUpdateSettingsTileModel {
        id: tileModel
    }
    Component.onCompleted: tileModel.start()

    SettingsTile {
        objectName: "settingsCheckUpdates"
        title: qsTrId("settings.update.checkUpdates")
        subtitle: tileModel.checkText
        hasAction: true
        leading: Item {
            width: 24
            height: 24
            Icon {
                anchors.centerIn: parent
                name: "system_update"
                color: Theme.iconTheme.color
            }
            Rectangle {
                objectName: "settingsCheckUpdatesDot"
                visible: tileModel.offered
                anchors.top: parent.top
                anchors.right: parent.right
                width: 8
                height: 8
                radius: 4
                color: Theme.primary
            }
        }
        onActivated: tileModel.checkForUpdates()
    }
    SettingsTile {
        objectName: "settingsAutomaticUpdates"
        icon: "autorenew"
        title: qsTrId("settings.update.automaticUpdates")
        subtitle: tileModel.automatic ? qsTrId("settings.update.autoCheckOn")
                                      : qsTrId("settings.update.autoCheckOff")
        hasSwitch: true
        switchValue: tileModel.automatic
        onSwitchToggled: (value) => tileModel.setAutomatic(value)
    }
    SettingsTile {
        objectName: "settingsClearSkippedVersion"
        visible: tileModel.hasSkippedVersion
        icon: "restore"
        title: qsTrId("settings.update.clearSkippedVersion")
        hasAction: true
        onActivated: tileModel.clearSkippedVersion()
    }
}
