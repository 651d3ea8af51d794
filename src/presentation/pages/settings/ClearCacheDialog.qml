import QtQuick
import Kestro

// The question before the thumbnail caches are deleted.
SettingsConfirmDialog {
    objectName: "clearCacheDialog"
    buttonPrefix: "clearCache"
    maxWidth: 400
    title: qsTrId("settings.cache.confirmTitle")
    message: qsTrId("settings.cache.confirmMessage")
}
