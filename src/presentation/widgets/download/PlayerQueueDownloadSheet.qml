import QtQuick
import Kestro

// The queue download sheet: every queued item with the state of its download, picked one by
// one, all at once or from the current item on, and handed to the downloads after the sheet
// closed. Its rows are a snapshot taken when it opens.
FocusScope {
    id: sheet
    objectName: "queueDownloadSheet"

    property AppRoute route

    function close() { Router.removeRoute(sheet.route) }
    function startDownload() {
        sheet.close()
        downloads.download()
    }

    anchors.fill: parent

    QueueDownloadSheetModel { id: downloads }

    Item {
        id: panel
        width: Math.min(parent.width, 720)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        height: Math.min(parent.height * 0.7, footer.y + footer.height)
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 16
            radius: 16
            color: Theme.playerQueueSheetBackground
        }
        MouseArea { anchors.fill: parent }
        DragHandler {
            target: null
            xAxis.enabled: false
            onActiveChanged: if (!active && translation.y > 80) sheet.close()
        }
        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: 36
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.2)
        }

        Item {
            id: header
            y: handle.y + handle.height + 8
            width: parent.width
            height: 8 + 44 + 16
            Rectangle {
                x: 20
                y: 8
                width: 40
                height: 40
                radius: 10
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.primary }
                    GradientStop { position: 1; color: Theme.primaryGradientEnd }
                }
                Icon { anchors.centerIn: parent; name: "download"; size: 22; color: "white" }
            }
            Column {
                x: 20 + 40 + 14
                y: 8
                width: parent.width - x - 12 - 44 - 8
                spacing: 4
                Text {
                    text: qsTrId("download.batchDownload")
                    color: "white"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "queueDownloadSubtitle"
                    visible: downloads.hasSubtitle
                    width: parent.width
                    text: downloads.subtitle
                    color: Qt.rgba(1, 1, 1, 0.5)
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
            TVFocusable {
                objectName: "queueDownloadClose"
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: 8
                width: 44
                height: 44
                focusScale: 1.05
                borderRadius: 22
                borderWidth: 3
                animationDuration: 200
                focus: !downloads.anySelectable
                onSelect: sheet.close()
                Icon { anchors.centerIn: parent; name: "close"; size: 22; color: Qt.rgba(1, 1, 1, 0.5) }
            }
        }

        Rectangle {
            id: selectionBar
            anchors.top: header.bottom
            x: 16
            width: parent.width - 32
            height: 44
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.2)
            Row {
                x: 8
                height: parent.height
                spacing: 0
                TVFocusable {
                    objectName: "queueDownloadSelectAll"
                    height: parent.height
                    width: selectAllText.implicitWidth + 16
                    enabled: downloads.anySelectable
                    canRequestFocus: downloads.anySelectable
                    borderRadius: 8
                    borderWidth: 3
                    animationDuration: 200
                    onSelect: downloads.selectAll()
                    Text {
                        id: selectAllText
                        anchors.centerIn: parent
                        text: qsTrId("download.selectAll")
                        color: !downloads.anySelectable ? Qt.rgba(1, 1, 1, 0.5)
                             : downloads.allSelected ? Theme.primary : "white"
                        font.pixelSize: 14
                    }
                }
                Item {
                    width: 19
                    height: parent.height
                    Rectangle {
                        anchors.centerIn: parent
                        width: 3
                        height: 3
                        radius: 1.5
                        color: Qt.rgba(1, 1, 1, 0.5)
                    }
                }
                TVFocusable {
                    objectName: "queueDownloadFromCurrent"
                    height: parent.height
                    width: fromCurrentText.implicitWidth + 16
                    enabled: downloads.anySelectable
                    canRequestFocus: downloads.anySelectable
                    borderRadius: 8
                    borderWidth: 3
                    animationDuration: 200
                    onSelect: downloads.selectFromCurrent()
                    Text {
                        id: fromCurrentText
                        anchors.centerIn: parent
                        text: qsTrId("download.fromCurrent")
                        color: downloads.anySelectable ? "white" : Qt.rgba(1, 1, 1, 0.5)
                        font.pixelSize: 14
                    }
                }
            }
            Rectangle {
                objectName: "queueDownloadCount"
                visible: downloads.pickedCount > 0
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: countText.implicitWidth + 16
                height: countText.implicitHeight + 6
                radius: 10
                color: Qt.rgba(0.231, 0.510, 0.965, 0.15)
                Text {
                    id: countText
                    anchors.centerIn: parent
                    text: downloads.selectedText
                    color: Theme.primary
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }
        Rectangle {
            id: divider
            anchors.top: selectionBar.bottom
            anchors.topMargin: 8
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.24)
        }

        ListView {
            id: list
            objectName: "queueDownloadList"
            anchors.top: divider.bottom
            anchors.topMargin: 8
            width: parent.width
            height: Math.min(downloads.rows.length * downloads.rowHeight,
                             sheet.height * 0.7 - (divider.y + 9 + 8) - footer.height)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            highlightFollowsCurrentItem: false
            focus: downloads.anySelectable
            currentIndex: downloads.focusIndex
            model: downloads.rows
            delegate: TVFocusable {
                id: row
                required property var modelData
                required property int index
                readonly property bool selected: downloads.selection[index] === true
                readonly property bool running: modelData.status === "pending"
                                                || modelData.status === "downloading"
                readonly property bool completed: modelData.status === "completed"
                readonly property color accent: completed ? Theme.success
                    : running || selected || modelData.isCurrent ? Theme.primary : "white"
                objectName: "queueDownloadRow" + index
                width: list.width
                height: downloads.rowHeight
                borderRadius: 8
                borderWidth: 3
                animationDuration: 200
                onSelect: downloads.toggle(index)

                Rectangle {
                    anchors.fill: parent
                    color: row.selected || row.modelData.isCurrent ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                }
                Item {
                    id: lead
                    x: 16
                    width: 32
                    height: parent.height
                    Icon {
                        visible: row.modelData.isCurrent
                        anchors.centerIn: parent
                        name: "play_arrow"
                        size: 20
                        color: Theme.primary
                    }
                    Text {
                        visible: !row.modelData.isCurrent
                        anchors.centerIn: parent
                        text: row.modelData.number
                        font.pixelSize: 14
                        color: row.accent === Qt.color("white") ? Qt.rgba(1, 1, 1, 0.5) : row.accent
                    }
                }
                MediaThumbnail {
                    id: thumb
                    visible: row.modelData.thumbnailUrl !== ""
                    x: lead.x + lead.width + 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: visible ? 48 : 0
                    height: 36
                    borderRadius: 4
                    thumbnailUrl: row.modelData.thumbnailUrl
                    mediaRefId: row.modelData.mediaRef
                }
                Text {
                    objectName: "queueDownloadTitle"
                    x: thumb.x + thumb.width + (thumb.visible ? 12 : 0)
                    width: mark.x - x - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.title
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: row.accent
                    font.pixelSize: 14
                    font.weight: row.accent === Qt.color("white") ? Font.Normal : Font.DemiBold
                }
                Item {
                    id: mark
                    objectName: "queueDownloadMark"
                    // "ring", "completed", "selected" or "".
                    readonly property string kind: row.running ? "ring" : row.completed ? "completed"
                                                   : row.selected ? "selected" : ""
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    Rectangle {
                        visible: mark.kind === "ring"
                        anchors.fill: parent
                        radius: 16
                        color: "transparent"
                        border.width: 2
                        border.color: Qt.rgba(0.231, 0.510, 0.965, 0.2)
                        Text {
                            objectName: "queueDownloadPercent"
                            anchors.centerIn: parent
                            text: row.modelData.percent + "%"
                            color: Theme.primary
                            font.pixelSize: 8
                            font.weight: Font.DemiBold
                        }
                    }
                    Rectangle {
                        visible: mark.kind === "completed" || mark.kind === "selected"
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        radius: 10
                        color: mark.kind === "completed" ? Theme.success : Theme.primary
                        Icon { anchors.centerIn: parent; name: "check"; size: 14; color: "white" }
                    }
                }
            }
            Component.onCompleted: {
                const focus = downloads.focusIndex
                contentY = focus < 2 ? 0 : (focus - 1) * 64
                // After the first frame: back to the largest offset when the start overshoots.
                Qt.callLater(() => {
                    const maxOffset = Math.max(0, list.contentHeight - list.height)
                    if (list.contentY - list.originY > maxOffset)
                        list.contentY = list.originY + maxOffset
                })
            }
        }

        Item {
            id: footer
            anchors.top: list.bottom
            anchors.topMargin: 8
            width: parent.width
            height: 16 + 52 + 16
            TVFocusable {
                objectName: "queueDownloadButton"
                x: 20
                y: 16
                width: parent.width - 40
                height: 52
                enabled: downloads.pickedCount > 0
                canRequestFocus: downloads.pickedCount > 0
                borderRadius: 14
                borderWidth: 3
                animationDuration: 200
                onSelect: sheet.startDownload()
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.2)
                    opacity: downloads.pickedCount > 0 ? 0 : 1
                    Behavior on opacity { NumberAnimation { duration: 150 } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    opacity: downloads.pickedCount > 0 ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 150 } }
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.primary }
                        GradientStop { position: 1; color: Theme.primaryGradientEnd }
                    }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    readonly property color ink: downloads.pickedCount > 0 ? "white" : Qt.rgba(1, 1, 1, 0.5)
                    Icon { anchors.verticalCenter: parent.verticalCenter; name: "download"; size: 20; color: parent.ink }
                    Text {
                        objectName: "queueDownloadButtonText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: downloads.buttonText
                        color: parent.ink
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
