import QtQuick
import Kestro

// The player's download dialogs, in English in both languages: "Downloading" with the title,
// the live progress, Pause, Cancel (red) and OK (focused first); "Downloaded" with "Playing from
// local file", Delete (red, behind its own question) and OK (focused first).
FocusScope {
    id: root
    objectName: "playerDownloadDialog"

    property AppRoute route: null
    property PlayerDownloadDialogModel dialog
    readonly property bool downloading: dialog && dialog.kind === "downloading"

    function close() { if (root.route) Router.removeRoute(root.route) }

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined

    Connections {
        target: root.dialog
        function onFinished() { root.close() }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 420
        height: content.implicitHeight + 48
        radius: 20
        color: Theme.surface

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 14

            Row {
                spacing: 10
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.downloading ? "download" : "check_circle"
                    size: 24
                    color: root.downloading ? Theme.downloadColor("blue") : Theme.downloadColor("green")
                }
                Text {
                    objectName: "playerDownloadDialogTitle"
                    text: root.downloading ? "Downloading" : "Downloaded"
                    color: Theme.textPrimary
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                }
            }
            Text {
                objectName: "playerDownloadDialogItem"
                width: parent.width
                text: root.dialog ? root.dialog.title : ""
                color: Theme.textSecondary
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Rectangle {
                visible: root.downloading
                width: parent.width
                height: 8
                radius: 4
                color: Theme.downloadColor("blue", 0.2)
                Rectangle {
                    width: parent.width * (root.dialog ? Math.max(0, Math.min(1, root.dialog.progress)) : 0)
                    height: parent.height
                    radius: 4
                    color: Theme.downloadColor("blue")
                }
            }
            Text {
                objectName: "playerDownloadDialogPercent"
                visible: root.downloading
                text: root.dialog ? root.dialog.percentText : ""
                color: Theme.textSecondary
                font.pixelSize: 13
            }
            Rectangle {
                visible: !root.downloading
                width: parent.width
                height: 44
                radius: 10
                color: Theme.downloadColor("green", 0.12)
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Icon { anchors.verticalCenter: parent.verticalCenter; name: "play_arrow"; size: 20; color: Theme.downloadColor("green") }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Playing from local file"
                        color: Theme.downloadColor("green")
                        font.pixelSize: 14
                    }
                }
            }
            Row {
                id: buttons
                width: parent.width
                spacing: 10
                layoutDirection: Qt.RightToLeft
                DialogActionButton {
                    objectName: "playerDownloadDialogOk"
                    width: 90
                    label: "OK"
                    role: "primary"
                    autofocus: true
                    onPressed: root.close()
                }
                DialogActionButton {
                    objectName: "playerDownloadDialogCancel"
                    visible: root.downloading
                    width: 100
                    label: "Cancel"
                    role: "destructive"
                    onPressed: root.dialog.cancel()
                }
                DialogActionButton {
                    objectName: "playerDownloadDialogPause"
                    visible: root.downloading
                    width: 100
                    label: "Pause"
                    role: "neutral"
                    onPressed: root.dialog.pause()
                }
                DialogActionButton {
                    objectName: "playerDownloadDialogDelete"
                    visible: !root.downloading
                    width: 100
                    label: "Delete"
                    role: "destructive"
                    onPressed: root.dialog.remove()
                }
            }
        }
    }
}
