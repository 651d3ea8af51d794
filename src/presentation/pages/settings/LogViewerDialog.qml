import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The recent log lines, read once when the viewer opens, in a remote-scrollable text.
SettingsDialogFrame {
    id: dialog
    objectName: "logViewerDialog"

    maxWidth: 600
    maxHeight: 0.8 * (parent ? parent.height : 600)
    title: qsTrId("settings.logs.logViewer")
    contentHeight: 10000

    LogViewerModel {
        id: viewerModel
    }
    Component.onCompleted: viewerModel.start()

    DialogCloseButton {
        objectName: "logViewerClose"
        x: dialog.bodyWidth - width
        y: -height - 16
        onSelect: dialog.close(undefined)
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: viewerModel.loading
        running: visible
    }
    RemoteScrollableText {
        objectName: "logViewerText"
        visible: !viewerModel.loading
        width: dialog.bodyWidth
        height: dialog.bodyHeight
        fontSize: 11
        text: viewerModel.text
    }
}
