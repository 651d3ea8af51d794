import QtQuick
import QtQuick.Controls.Basic
import Kestro

// One folder of a folder-like source: a list or grid of its entries under the top bar and the
// path bar. A folder opens another screen of this page on top; a file opens its viewer or
// plays. In selection mode the header and the batch toolbar take the bars' place.
FocusScope {
    id: page
    objectName: "browserPage"

    // Given by the router.
    property AppRoute route: null
    property string sourceId
    property string path: "/"
    readonly property alias model: pageModel
    readonly property Item rowsView: pageModel.isGridView ? grid : list

    BrowserPageModel {
        id: pageModel
        sourceId: page.sourceId
        path: page.path
        route: page.route
        rowsView: page.rowsView
    }
    Component.onCompleted: pageModel.start()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            if (pageModel.isSelectionMode)
                pageModel.exitSelectionMode()
            else
                pageModel.back()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    BrowserAppBar {
        id: appBar
        visible: !pageModel.isSelectionMode
        width: parent.width
        height: 56
        title: pageModel.title
        canGoBack: Router.canPop
        isGridView: pageModel.isGridView
        canPlay: pageModel.hasVideo
        hasResume: pageModel.hasLastPlayed
        sortEntries: () => pageModel.sortMenuEntries()
        moreEntries: () => pageModel.moreMenuEntries()
        onBack: pageModel.back()
        onClose: pageModel.back()
        onHome: pageModel.goHome()
        onPlay: pageModel.playFromFolder()
        onToggleView: pageModel.toggleGridView()
        onSortChosen: (value) => pageModel.chooseSort(value)
        onMoreChosen: (value) => pageModel.chooseMore(value)
    }
    SelectionAppBar {
        visible: pageModel.isSelectionMode
        width: parent.width
        height: 56
        selectedCount: pageModel.selectedCount
        allSelected: pageModel.allSelected
        onCancel: pageModel.exitSelectionMode()
        onSelectAll: pageModel.selectAllOrNone()
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: 56

        BrowserBreadcrumb {
            id: breadcrumb
            visible: !pageModel.isSelectionMode
            width: parent.width
            height: visible ? implicitHeight : 0
            crumbs: pageModel.crumbs
            onNavigate: (crumbPath) => pageModel.navigateToCrumb(crumbPath)
        }

        Item {
            id: content
            width: parent.width
            height: parent.height - breadcrumb.height - strip.height
                    - (pageModel.isSelectionMode ? 84 : 0)

            BusyIndicator {
                objectName: "browserLoading"
                anchors.centerIn: parent
                width: 32
                height: 32
                visible: pageModel.contentState === "loading"
                running: visible
            }

            Column {
                objectName: "browserError"
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 480)
                spacing: 12
                visible: pageModel.contentState === "error"
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 80
                    height: 80
                    radius: 40
                    color: Qt.rgba(0.937, 0.267, 0.267, 0.1)
                    Icon {
                        anchors.centerIn: parent
                        name: "error_outline"
                        size: 40
                        color: Theme.error
                    }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTrId("browser.errorLoadingContent")
                    color: Theme.textPrimary
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "browserErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: pageModel.errorText
                    color: Theme.textSecondary
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                TVFocusable {
                    objectName: "browserRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: retryRow.implicitWidth + 40
                    height: 40
                    borderRadius: 8
                    focusScale: 1
                    autofocus: parent.visible
                    onSelect: pageModel.refresh()
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: Theme.primary
                    }
                    Row {
                        id: retryRow
                        anchors.centerIn: parent
                        spacing: 6
                        Icon {
                            name: "refresh"
                            size: 18
                            color: "white"
                        }
                        Text {
                            text: qsTrId("common.retry")
                            color: "white"
                            font.pixelSize: 14
                        }
                    }
                }
            }

            SourceCredentialFailureView {
                objectName: "browserCredentialFailure"
                anchors.fill: parent
                visible: pageModel.contentState === "credentials"
                isMediaServer: false
                sourceId: page.sourceId
                status: pageModel.credentialStatus
                reloadAction: () => pageModel.refresh()
            }

            Column {
                objectName: "browserEmpty"
                anchors.centerIn: parent
                spacing: 12
                visible: pageModel.contentState === "empty"
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "folder_open"
                    size: 64
                    color: Theme.textTertiary
                }
                Text {
                    text: qsTrId("browser.folderEmpty")
                    color: Theme.textSecondary
                    font.pixelSize: 15
                }
            }

            ListView {
                id: list
                objectName: "browserList"
                // Not `visible`, which turns false while another screen covers this one: the
                // rows, their focus and the scroll position have to outlast that.
                readonly property bool shown: pageModel.contentState === "rows" && !pageModel.isGridView
                anchors.fill: parent
                visible: shown
                clip: true
                // The arrows move the focus between rows, not the view's current index.
                keyNavigationEnabled: false
                topMargin: 8
                bottomMargin: 8
                spacing: 8
                reuseItems: false
                model: shown ? pageModel.rows : null
                onContentYChanged: if (shown) pageModel.setScrollOffset(contentY - originY + topMargin)
                delegate: BrowserItemTile {
                    required property int index
                    required property string path
                    required title
                    required kind
                    required mediaRefId
                    required ageText
                    required sizeText
                    required durationText
                    required isSelected
                    required isLastPlayed
                    objectName: "browserRow_" + path
                    x: 16
                    width: list.width - 32
                    height: 84
                    rowPath: path
                    sourceId: page.sourceId
                    isSelectionMode: pageModel.isSelectionMode
                    onTapped: pageModel.openRow(index)
                    onLongPressed: pageModel.longPressRow(index)
                    onToggleSelection: pageModel.toggleRowSelection(index)
                    // The view keeps its current row, so a focused row scrolled away stays.
                    onActiveFocusChanged: if (activeFocus) list.currentIndex = index
                }
            }

            GridView {
                id: grid
                objectName: "browserGrid"
                readonly property int columns: Math.max(1, Math.min(10, Math.ceil((width - 32) / 196)))
                readonly property real tileWidth: (width - 32 - (columns - 1) * 16) / columns
                readonly property bool shown: pageModel.contentState === "rows" && pageModel.isGridView
                anchors.fill: parent
                visible: shown
                clip: true
                keyNavigationEnabled: false
                leftMargin: 16
                rightMargin: 0
                topMargin: 16
                bottomMargin: 16
                cellWidth: tileWidth + 16
                cellHeight: tileWidth / 0.85 + 16
                model: shown ? pageModel.rows : null
                onContentYChanged: if (shown) pageModel.setScrollOffset(contentY - originY + topMargin)
                delegate: BrowserItemTile {
                    required property int index
                    required property string path
                    required title
                    required kind
                    required mediaRefId
                    required ageText
                    required sizeText
                    required durationText
                    required isSelected
                    required isLastPlayed
                    objectName: "browserRow_" + path
                    width: grid.tileWidth
                    height: grid.tileWidth / 0.85
                    isGridView: true
                    rowPath: path
                    sourceId: page.sourceId
                    isSelectionMode: pageModel.isSelectionMode
                    onTapped: pageModel.openRow(index)
                    onLongPressed: pageModel.longPressRow(index)
                    onToggleSelection: pageModel.toggleRowSelection(index)
                    onActiveFocusChanged: if (activeFocus) grid.currentIndex = index
                }
            }

            TVFocusable {
                id: backToTop
                objectName: "browserBackToTop"
                readonly property bool shown: pageModel.backToTopVisible
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: parent.height - 24 - height + (shown ? 0 : height * 1.5)
                width: 48
                height: 48
                borderRadius: 24
                focusScale: 1.05
                opacity: shown ? 1 : 0
                enabled: shown
                canRequestFocus: shown
                Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                onSelect: scrollUp.start()
                Rectangle {
                    anchors.fill: parent
                    radius: 24
                    color: Theme.primary
                }
                Icon {
                    anchors.centerIn: parent
                    name: "arrow_upward"
                    size: 24
                    color: "white"
                }
                NumberAnimation {
                    id: scrollUp
                    target: page.rowsView
                    property: "contentY"
                    to: page.rowsView ? page.rowsView.originY - page.rowsView.topMargin : 0
                    duration: 400
                    easing.type: Easing.OutCubic
                }
            }
        }

        FileOperationStatusStrip {
            id: strip
            width: parent.width
            height: implicitHeight
            running: pageModel.operationRunning
            line1: pageModel.stripLine1
            line2: pageModel.stripLine2
            progress: pageModel.stripProgress
        }
    }

    BatchActionToolbar {
        anchors.bottom: parent.bottom
        width: parent.width
        visible: pageModel.isSelectionMode
        shown: pageModel.isSelectionMode && pageModel.selectedCount > 0
        onDeleteChosen: pageModel.deleteSelected()
        onMoveChosen: pageModel.moveSelected()
        onCopyChosen: pageModel.copySelected()
    }
}
