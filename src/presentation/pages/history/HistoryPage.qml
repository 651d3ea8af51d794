import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The watch history: the recent entries newest first, each resumed on select, with a menu on a
// long press and a swipe to delete; the bar clears the whole history after a question.
FocusScope {
    id: page
    objectName: "historyPage"

    // Given by the router.
    property AppRoute route: null
    readonly property alias model: pageModel

    HistoryPageModel {
        id: pageModel
        view: page
    }
    Component.onCompleted: pageModel.start()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    AmbientBackground {
        objectName: "pageAmbientBackground"
        anchors.fill: parent
        variant: "history"
    }

    Item {
        id: appBar
        width: parent.width
        height: 56
        z: 2

        TVFocusable {
            id: backButton
            objectName: "historyBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 10
            focusScale: 1
            // Without entries the back button holds the focus.
            focus: pageModel.contentState === "empty" || pageModel.contentState === "error"
            onSelect: Router.pop()
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.1)
            }
            Icon {
                anchors.centerIn: parent
                name: "arrow_back"
                color: Theme.textPrimary
            }
        }
        Text {
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("history.title")
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.Medium
        }
        TVFocusable {
            objectName: "historyClearAll"
            visible: pageModel.hasEntries
            canRequestFocus: visible
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 10
            focusScale: 1
            Accessible.name: qsTrId("history.clearAll")
            onSelect: pageModel.askClearAll()
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: Qt.rgba(0.937, 0.267, 0.267, 0.15)
            }
            Icon {
                anchors.centerIn: parent
                name: "delete_sweep"
                color: Theme.error
            }
        }
    }

    Item {
        anchors.fill: parent
        anchors.topMargin: appBar.height

        MediaLoadingState {
            objectName: "historyLoading"
            anchors.fill: parent
            visible: pageModel.contentState === "loading"
        }
        MediaErrorState {
            objectName: "historyError"
            anchors.fill: parent
            visible: pageModel.contentState === "error"
            message: pageModel.errorText
            retryLabel: "Retry"
            onRetry: pageModel.refresh()
        }
        MediaEmptyState {
            objectName: "historyEmpty"
            anchors.fill: parent
            visible: pageModel.contentState === "empty"
            kind: "history"
            title: qsTrId("history.emptyTitle")
            message: qsTrId("history.emptySubtitle")
        }

        // A pull-to-refresh stays until the history holder's reload ends.
        BusyIndicator {
            objectName: "historyRefreshing"
            z: 1
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 32
            height: 32
            visible: pageModel.refreshing
            running: visible
        }

        ListView {
            id: list
            objectName: "historyList"
            readonly property bool shown: pageModel.contentState === "list"
            anchors.fill: parent
            visible: shown
            focus: shown
            clip: true
            keyNavigationEnabled: false
            reuseItems: false
            topMargin: 16
            bottomMargin: 32
            spacing: 12
            boundsBehavior: Flickable.DragAndOvershootBounds
            model: shown ? pageModel.rows : null
            onDragEnded: if (contentY - originY < -topMargin - 40) pageModel.refresh()
            // Each row is a focus scope around its card: the view hands the focus to its current
            // row (the first one at the start), and the card's own stop keeps it.
            delegate: FocusScope {
                id: row
                required property int index
                required property string mediaRefId
                required property string title
                required property string subtitle
                required property string thumbnail
                required property real progress
                required property string remainingText
                required property string badgeKind
                required property string badgeLabel
                required property string timeText
                x: 16
                width: list.width - 32
                height: 92
                StaggeredFadeSlide {
                    anchors.fill: parent
                    index: row.index
                    HistoryItemCard {
                        objectName: "historyRow_" + row.mediaRefId
                        width: row.width
                        height: row.height
                        mediaRefId: row.mediaRefId
                        title: row.title
                        subtitle: row.subtitle
                        thumbnailUrl: row.thumbnail
                        progress: row.progress
                        durationText: row.remainingText
                        badgeKind: row.badgeKind
                        badgeLabel: row.badgeLabel
                        timeText: row.timeText
                        autofocus: true
                        dismissAction: () => pageModel.remove(row.index)
                        onTapped: pageModel.resume(row.index)
                        onLongPressed: pageModel.openMenu(row.index)
                        onFocusedChanged: if (focused) list.currentIndex = row.index
                    }
                }
            }
        }
    }
}
