import QtQuick
import QtQuick.Controls.Basic
import Kestro

// One level of a download group: its subfolders (with their progress and controls) and its
// files. A subfolder opens its own level as a new route; a finished file plays with the
// level's finished files. The bar's batch control and Delete All act on the whole group.
FocusScope {
    id: page
    objectName: "downloadFolderPage"

    // Given by the router: a DownloadFolderArgs.
    property var args
    property AppRoute route: null
    readonly property alias model: pageModel

    DownloadFolderPageModel {
        id: pageModel
        args: page.args
        route: page.route
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: appBar
        width: parent.width
        height: 56
        z: 2

        TVFocusable {
            id: backButton
            objectName: "downloadFolderBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 10
            focusScale: 1
            focus: list.count === 0
            onSelect: Router.pop()
            Item {
                width: 40
                height: 40
                Icon { anchors.centerIn: parent; name: "arrow_back"; color: Theme.textPrimary }
            }
        }
        Text {
            objectName: "downloadFolderTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.right: actions.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: pageModel.title
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Item {
                width: 40
                height: 40
                visible: pageModel.batchControl !== ""
                BusyIndicator {
                    objectName: "downloadFolderBusy"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: pageModel.batchControl === "busy"
                    running: visible
                }
                TVFocusable {
                    objectName: "downloadFolderBatch"
                    anchors.fill: parent
                    visible: pageModel.batchControl === "pause" || pageModel.batchControl === "resume"
                    canRequestFocus: visible
                    focusScale: 1
                    borderRadius: 20
                    Accessible.name: pageModel.batchControl === "pause" ? qsTrId("download.pauseAll")
                                                                        : qsTrId("download.resumeAll")
                    onSelect: pageModel.batchControl === "pause" ? pageModel.pauseGroup() : pageModel.resumeGroup()
                    Item {
                        width: 40
                        height: 40
                        Icon {
                            anchors.centerIn: parent
                            name: pageModel.batchControl === "pause" ? "pause" : "play_arrow"
                            color: Theme.textPrimary
                        }
                    }
                }
            }
            TVFocusable {
                objectName: "downloadFolderMenu"
                width: 40
                height: 40
                borderRadius: 20
                focusScale: 1
                Accessible.name: qsTrId("common.more")
                onSelect: pageModel.openMenu()
                Item {
                    width: 40
                    height: 40
                    Icon { anchors.centerIn: parent; name: "more_vert"; color: Theme.textPrimary }
                }
            }
        }
    }

    Item {
        anchors.fill: parent
        anchors.topMargin: appBar.height

        Column {
            objectName: "downloadFolderEmpty"
            anchors.centerIn: parent
            visible: list.count === 0
            spacing: 12
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "folder_open"
                size: 72
                color: Theme.textTertiary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("download.emptyTitle")
                color: Theme.textPrimary
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("download.emptySubtitle")
                color: Theme.textTertiary
                font.pixelSize: 14
            }
        }

        ListView {
            id: list
            objectName: "downloadFolderList"
            anchors.fill: parent
            visible: count > 0
            focus: count > 0
            clip: true
            keyNavigationEnabled: false
            reuseItems: false
            topMargin: 8
            bottomMargin: 32
            spacing: 10
            model: pageModel.entries
            delegate: FocusScope {
                id: row
                required property int index
                required property string key
                required property bool isFolder
                required property string name
                required property var badge
                required property var ratio
                required property var showsBar
                required property var showsControls
                required property var control
                required property var id
                required property var title
                required property var status
                required property var statusColor
                required property var sourceIcon
                required property var sourceLabel
                required property var statusText
                required property var barLabel
                required property var progress
                required property var speedText
                required property var bytesText
                required property var playable
                x: 16
                width: list.width - 32
                height: row.isFolder ? 76 : 86

                // A folder tile: name, count and size, its progress while partly done, its
                // controls while something waits, runs or is paused.
                TVFocusable {
                    id: folderTile
                    objectName: "downloadFolderTile_" + row.name
                    visible: row.isFolder
                    canRequestFocus: row.isFolder
                    anchors.fill: parent
                    focus: row.isFolder && row.index === 0
                    autofocus: row.isFolder && row.index === 0
                    focusScale: 1
                    borderRadius: 14
                    onSelect: pageModel.openEntry(row.index)
                    onFocusChange: (hasFocus) => { if (hasFocus) list.currentIndex = row.index }
                    Rectangle {
                        width: folderTile.width
                        height: folderTile.height
                        radius: 14
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.white6
                        Icon {
                            id: folderIcon
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            name: "folder"
                            size: 30
                            color: Theme.downloadColor("amber")
                        }
                        Column {
                            anchors.left: folderIcon.right
                            anchors.leftMargin: 14
                            anchors.right: folderControls.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 5
                            Text {
                                width: parent.width
                                text: row.name
                                color: Theme.textPrimary
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                objectName: "downloadFolderBadge"
                                text: row.isFolder ? row.badge : ""
                                color: Theme.textTertiary
                                font.pixelSize: 12
                            }
                            Rectangle {
                                objectName: "downloadFolderBar"
                                visible: row.isFolder && row.showsBar
                                width: parent.width
                                height: 3
                                radius: 1.5
                                color: Theme.white8
                                Rectangle {
                                    width: parent.width * (row.isFolder ? row.ratio : 0)
                                    height: parent.height
                                    radius: parent.radius
                                    color: Theme.downloadColor("green")
                                }
                            }
                        }
                        Row {
                            id: folderControls
                            anchors.right: chevron.left
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            visible: row.isFolder && row.showsControls
                            BusyIndicator {
                                width: 32
                                height: 32
                                visible: row.control === "busy"
                                running: visible
                            }
                            DownloadSmallButton {
                                objectName: "downloadFolderPause_" + row.name
                                visible: row.control === "pause"
                                icon: "pause"
                                tint: "amber"
                                onActivated: pageModel.pauseFolder(row.index)
                            }
                            DownloadSmallButton {
                                objectName: "downloadFolderResume_" + row.name
                                visible: row.control === "resume"
                                icon: "play_arrow"
                                tint: "green"
                                onActivated: pageModel.resumeFolder(row.index)
                            }
                            DownloadSmallButton {
                                objectName: "downloadFolderMore_" + row.name
                                icon: "more_horiz"
                                tint: "slate"
                                onActivated: pageModel.openFolderSheet(row.index)
                            }
                        }
                        Icon {
                            id: chevron
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron_right"
                            size: 22
                            color: Theme.textTertiary
                        }
                    }
                }

                // A file; the first row, when it is a file, is wrapped in a focus frame that
                // plays it on select.
                TVFocusable {
                    id: fileFrame
                    objectName: "downloadFileFrame_" + (row.isFolder ? "" : row.id)
                    visible: !row.isFolder
                    canRequestFocus: !row.isFolder && row.index === 0
                    anchors.fill: parent
                    focus: !row.isFolder && row.index === 0
                    autofocus: !row.isFolder && row.index === 0
                    focusScale: 1
                    borderRadius: 14
                    onSelect: if (row.playable) pageModel.openEntry(row.index)
                    onFocusChange: (hasFocus) => { if (hasFocus) list.currentIndex = row.index }
                    DownloadTaskItem {
                        objectName: "downloadTask_" + (row.isFolder ? "" : row.id)
                        width: fileFrame.width
                        focusable: row.index !== 0
                        title: row.isFolder ? "" : row.title
                        status: row.isFolder ? "" : row.status
                        statusColor: row.isFolder ? "" : row.statusColor
                        sourceIcon: row.isFolder ? "" : row.sourceIcon
                        sourceLabel: row.isFolder ? "" : row.sourceLabel
                        statusText: row.isFolder ? "" : row.statusText
                        barLabel: row.isFolder ? "" : row.barLabel
                        progress: row.isFolder ? 0 : row.progress
                        speedText: row.isFolder ? "" : row.speedText
                        bytesText: row.isFolder ? "" : row.bytesText
                        playable: !row.isFolder && row.playable
                        onTapped: pageModel.openEntry(row.index)
                        onRetryRequested: pageModel.retry(row.id)
                        onMoreRequested: pageModel.openItemMenu(row.id)
                    }
                }
            }
        }
    }
}
