import QtQuick
import Kestro

// The play queue: every queued item with its position, thumbnail and title, the playing one
// marked. It opens with the item before the current one at the top and the current one
// focused. A pick closes the sheet, then hands the index to the page unless it is current.
FocusScope {
    id: sheet
    objectName: "playQueueSheet"

    property AppRoute route
    property var selectAction: null

    function pick(index) {
        const moves = queue.picksAnother(index)
        Router.removeRoute(sheet.route)
        if (moves && sheet.selectAction)
            sheet.selectAction(index)
    }

    anchors.fill: parent

    // The list builds only the rows around its view: before an arrow moves the focus on, the
    // row it goes to is built and brought into view, so the focus can reach every item.
    property int focusedIndex: -1
    Keys.onPressed: (event) => {
        const step = event.key === Qt.Key_Down ? 1 : event.key === Qt.Key_Up ? -1 : 0
        const target = sheet.focusedIndex + step
        if (step !== 0 && sheet.focusedIndex >= 0 && target >= 0 && target < list.count)
            list.positionViewAtIndex(target, ListView.Contain)
        event.accepted = false
    }

    PlayQueueSheetModel { id: queue }

    Item {
        id: panel
        width: Math.min(parent.width, 720)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        // The list sits 8 below the divider and ends 8 above the bottom, as tall as its rows.
        height: Math.min(parent.height * 0.6, list.y + list.contentHeight + 8)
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
            onActiveChanged: if (!active && translation.y > 80) Router.removeRoute(sheet.route)
        }
        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: 36
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.3)
        }
        Item {
            id: header
            y: handle.y + handle.height
            width: parent.width
            height: 56
            Icon { x: 16; anchors.verticalCenter: parent.verticalCenter; name: "queue_music"; size: 24; color: "white" }
            Text {
                x: 52
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("player.playQueue")
                color: "white"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "playQueuePosition"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: queue.positionText
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 14
            }
        }
        Rectangle {
            id: divider
            anchors.top: header.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.24)
        }
        ListView {
            id: list
            objectName: "playQueueList"
            anchors.top: divider.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width
            clip: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            model: queue.rows
            highlightFollowsCurrentItem: false
            delegate: PlayQueueRow {
                required property var model
                required property int index
                width: list.width
                height: queue.rowHeight
                row: model
                rowIndex: index
                onActiveFocusChanged: if (activeFocus) sheet.focusedIndex = index
                // Rows before it may come and go under the open sheet.
                onIndexChanged: if (activeFocus) sheet.focusedIndex = index
                onPicked: sheet.pick(index)
            }
            Component.onCompleted: {
                // Set once, not bound: the list focuses its current row, and a queue that moves
                // on under the open sheet moves the highlight, not the viewer's focus.
                currentIndex = queue.currentIndex
                contentY = queue.initialOffset()
                // After the first frame: the start offset overshoots a short list or the end.
                Qt.callLater(() => {
                    const target = queue.correctedOffset(list.contentY - list.originY,
                                                         Math.max(0, list.contentHeight - list.height))
                    if (target !== undefined)
                        list.contentY = list.originY + target
                })
            }
        }
    }
}
