import QtQuick
import Kestro

// The native updater's two rows: "Check for Updates" with the last check's age, and the
// automatic checks switch.
Column {
    id: tile
    width: parent ? parent.width : 320
    spacing: 8

    UpdateSettingsTileModel {
        id: tileModel
    }
    Component.onCompleted: tileModel.start()

    SettingsTile {
        objectName: "settingsCheckUpdates"
        icon: "system_update"
        title: qsTrId("settings.update.checkUpdates")
        subtitle: tileModel.lastCheckedText
        hasAction: true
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
}
