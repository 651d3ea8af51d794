import QtQuick
import Kestro

// The storage row: the thumbnail caches' size; choosing it asks before clearing them.
SettingsTile {
    id: tile

    icon: "cleaning_services"
    title: qsTrId("settings.cache.title")
    subtitle: tileModel.sizeText
    hasAction: true
    onActivated: tileModel.openClearDialog()

    CacheSettingsTileModel {
        id: tileModel
    }
    Component.onCompleted: tileModel.start()
}
