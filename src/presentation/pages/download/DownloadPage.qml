import QtQuick
import Kestro

// The downloads: a storage card, then one card per group (series, movie or folder), those with
// waiting or running items first. The menu pauses, resumes or clears them; a card opens its
// group, and a long press opens the group's options.
FocusScope {
    id: page
    objectName: "downloadPage"

    // Given by the router.
    property AppRoute route: null
    readonly property alias model: pageModel

    DownloadPageModel { id: pageModel }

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
            objectName: "downloadBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 10
            focusScale: 1
            onSelect: Router.pop()
            Item {
                width: 40
                height: 40
                Icon { anchors.centerIn: parent; name: "arrow_back"; color: Theme.textPrimary }
            }
        }
        Text {
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("download.title")
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.Medium
        }
        TVFocusable {
            objectName: "downloadMenu"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 20
            focusScale: 1
            // Only an empty page gives the menu the first focus.
            focus: !pageModel.hasDownloads
            Accessible.name: qsTrId("common.more")
            onSelect: pageModel.openMenu()
            Item {
                width: 40
                height: 40
                Icon { anchors.centerIn: parent; name: "more_vert"; color: Theme.textPrimary }
            }
        }
    }

    Item {
        anchors.fill: parent
        anchors.topMargin: appBar.height

        Column {
            objectName: "downloadEmpty"
            anchors.centerIn: parent
            visible: !pageModel.hasDownloads
            spacing: 12
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "download"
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
                text: qsTrId("download.emptyActiveSubtitle")
                color: Theme.textTertiary
                font.pixelSize: 14
            }
        }

        // A column of every card rather than a list view, whose rows came one at a time behind
        // the storage card.
        Flickable {
            id: list
            objectName: "downloadGroupList"
            anchors.fill: parent
            visible: pageModel.hasDownloads
            focus: pageModel.hasDownloads
            clip: true
            contentHeight: cards.height + 40
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: cards
                y: 8
                width: list.width
                spacing: 12
                Column {
                    x: 16
                    width: list.width - 32
                    spacing: 16
                    bottomPadding: 12
                    Rectangle {
                        objectName: "downloadStorageCard"
                        width: parent.width
                        height: 84
                        radius: 16
                        color: Theme.surface
                        Column {
                            x: 20
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                text: qsTrId("download.storageUsed")
                                color: Theme.textTertiary
                                font.pixelSize: 12
                            }
                            Text {
                                objectName: "downloadStorageUsed"
                                text: pageModel.storageUsed
                                color: Theme.textPrimary
                                font.pixelSize: 22
                                font.weight: Font.Bold
                            }
                        }
                        Column {
                            anchors.right: parent.right
                            anchors.rightMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                objectName: "downloadCompletedCount"
                                anchors.right: parent.right
                                text: pageModel.completedCount
                                color: Theme.textPrimary
                                font.pixelSize: 22
                                font.weight: Font.Bold
                            }
                            Text {
                                anchors.right: parent.right
                                text: qsTrId("download.episodes")
                                color: Theme.textTertiary
                                font.pixelSize: 12
                            }
                        }
                    }
                    Row {
                        spacing: 8
                        Text {
                            text: qsTrId("download.folders")
                            color: Theme.textPrimary
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: pill.implicitWidth + 16
                            height: 22
                            radius: 11
                            color: Theme.white8
                            Text {
                                id: pill
                                objectName: "downloadGroupCount"
                                anchors.centerIn: parent
                                text: pageModel.groups.count
                                color: Theme.textSecondary
                                font.pixelSize: 12
                            }
                        }
                    }
                }
                Repeater {
                    model: pageModel.groups
                    delegate: FocusScope {
                        id: row
                        required property int index
                        required property string key
                        required property string folderName
                        required property string typeIcon
                        required property string typeTint
                        required property string summary
                        required property real average
                        required property string percentText
                        required property string lineColor
                        required property bool allCompleted
                        required property int activeCount
                        required property int pausedCount
                        required property int failedCount
                        required property bool anyActive
                        required property string control
                        x: 16
                        width: list.width - 32
                        height: 96
                        // The first card holds the page's first focus.
                        focus: row.index === 0
                        DownloadGroupCard {
                            objectName: "downloadGroup_" + row.key
                            width: row.width
                            focus: true
                            folderName: row.folderName
                            typeIcon: row.typeIcon
                            typeTint: row.typeTint
                            summary: row.summary
                            average: row.average
                            percentText: row.percentText
                            lineColor: row.lineColor
                            allCompleted: row.allCompleted
                            activeCount: row.activeCount
                            pausedCount: row.pausedCount
                            failedCount: row.failedCount
                            anyActive: row.anyActive
                            control: row.control
                            onOpened: pageModel.openGroup(row.key)
                            onOptionsRequested: pageModel.openGroupOptions(row.key)
                            onPauseAllRequested: pageModel.pauseGroup(row.key)
                            onResumeAllRequested: pageModel.resumeGroup(row.key)
                        }
                    }
                }
            }
        }
    }
}
