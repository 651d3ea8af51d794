import QtQuick
import Kestro

// The debug-log row: the log files' size; choosing it opens the log options.
SettingsTile {
    id: tile

    icon: "bug_report"
    title: qsTrId("settings.logs.title")
    subtitle: tileModel.subtitle
    hasAction: true
    onActivated: tileModel.openOptions()

    LogSettingsTileModel {
        id: tileModel
    }
    Component.onCompleted: tileModel.start()
}
