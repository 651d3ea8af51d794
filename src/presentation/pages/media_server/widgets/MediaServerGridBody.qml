import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The body of a media-server list page (library, favourites): the poster grid that asks for
// more near its end, its loading placeholders, and the error, sign-in, unsupported and empty
// states. `model` is the page's LibraryCategoryPageModel (or a kind of it).
Item {
    id: body

    property var model: null
    property string sourceId
    // The empty state's look and its one action (none without a label).
    property string emptyIcon: "search_off"
    property string emptyTitle
    property string emptyMessage
    property string emptyActionLabel
    signal emptyAction()
    signal quickActionsAsked(int index)
    // Pulled past its top and let go.
    signal pulledToRefresh()

    readonly property var layout: model.gridLayout(Window.width > 0 ? Window.width : width)
    readonly property alias grid: grid
    readonly property bool empty: !model.isUnsupported && !model.isLoading
                                  && model.errorText.length === 0 && model.cards.length === 0

    GridView {
        id: grid
        objectName: "mediaServerGrid"
        anchors.fill: parent
        visible: !body.model.isUnsupported && body.model.cards.length > 0
        leftMargin: 16
        rightMargin: 16
        topMargin: 12
        bottomMargin: 100 + (body.model.isLoadingMore ? 72 : 0)
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        model: body.model.cards
        cellWidth: body.layout.cellWidth + body.layout.spacing
        cellHeight: body.layout.cellWidth / body.layout.ratio + body.layout.spacing
        onContentHeightChanged: body.model.canScroll = contentHeight > height
        onHeightChanged: body.model.canScroll = contentHeight > height
        onContentYChanged: {
            if (contentY + height >= contentHeight + bottomMargin - 200)
                body.model.loadMore()
        }
        onDragEnded: if (contentY < -topMargin - 80) body.pulledToRefresh()
        delegate: MediaCard {
            required property int index
            required property var modelData
            width: body.layout.cellWidth
            height: body.layout.cellWidth / body.layout.ratio
            card: modelData
            autofocus: index === 0
            onSelect: body.model.tapItem(index)
            onLongPress: body.quickActionsAsked(index)
        }
        BusyIndicator {
            objectName: "gridLoadingMore"
            visible: body.model.isLoadingMore
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            width: 32
            height: 32
        }
    }

    MediaShimmerGrid {
        anchors.fill: parent
        embedded: true
        visible: !body.model.isUnsupported && body.model.cards.length === 0
                 && (body.model.isLoading || (body.empty && body.model.hasMore))
    }

    Column {
        objectName: "gridErrorState"
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 480)
        spacing: 12
        visible: !body.model.isUnsupported && !body.model.isLoading && body.model.errorText.length > 0
                 && !body.model.hasCredentialFailure && body.model.cards.length === 0
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 64
            color: Theme.error
            opacity: 0.7
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTrId("mediaServer.errors.loadingFailed")
            color: Theme.textPrimary
            font.pixelSize: 16
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: body.model.errorText
            color: Theme.textSecondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        TVFocusable {
            objectName: "gridRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: retryText.implicitWidth + 48
            height: 40
            borderRadius: 8
            focusScale: 1
            onSelect: body.model.loadData()
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: Theme.primary
            }
            Text {
                id: retryText
                anchors.centerIn: parent
                text: qsTrId("common.retry")
                color: "white"
                font.pixelSize: 14
            }
        }
    }

    SourceCredentialFailureView {
        objectName: "gridCredentialFailure"
        anchors.fill: parent
        visible: !body.model.isLoading && body.model.hasCredentialFailure && body.model.cards.length === 0
        sourceId: body.sourceId
        status: body.model.credentialStatus
        reloadAction: () => body.model.loadData()
    }

    Column {
        objectName: "gridUnsupportedState"
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 480)
        spacing: 12
        visible: body.model.isUnsupported
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "folder_off"
            size: 64
            color: Theme.textTertiary
            opacity: 0.7
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTrId("mediaServer.unknownError")
            color: Theme.textPrimary
            font.pixelSize: 16
        }
        TVFocusable {
            objectName: "gridClose"
            anchors.horizontalCenter: parent.horizontalCenter
            width: closeText.implicitWidth + 32
            height: 40
            borderRadius: 8
            focusScale: 1
            onSelect: Router.pop()
            Text {
                id: closeText
                anchors.centerIn: parent
                text: qsTrId("common.close")
                color: Theme.primary
                font.pixelSize: 14
            }
        }
    }

    SourceMediaEmptyState {
        objectName: "gridEmptyState"
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 480)
        visible: body.empty && !body.model.hasMore
        icon: body.emptyIcon
        title: body.emptyTitle
        message: body.emptyMessage
        actionLabel: body.emptyActionLabel
        onAction: body.emptyActionLabel.length > 0 ? () => body.emptyAction() : null
    }
}
