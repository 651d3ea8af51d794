import QtQuick
import Kestro

// The members of one box set of a media server as a poster grid; a member opens its detail
// page. A reload over members shown keeps them, whatever it meets.
FocusScope {
    id: page
    objectName: "sourceCollectionPage"

    // Given by the router.
    property AppRoute route: null
    property string sourceId
    property string collectionId
    property string title
    readonly property alias model: model
    readonly property var layout: model.gridLayout(Window.width > 0 ? Window.width : width)

    SourceCollectionPageModel {
        id: model
        sourceId: page.sourceId
        collectionId: page.collectionId
    }
    Component.onCompleted: {
        model.title = page.title
        model.start()
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scaffoldBackground
    }
    SourcePageAppBar {
        id: appBar
        title: model.title.length > 0 ? model.title : qsTrId("mediaServer.collection")
        onRefresh: model.loadData()
    }

    Item {
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        GridView {
            id: grid
            objectName: "collectionGrid"
            anchors.fill: parent
            visible: model.cards.length > 0
            leftMargin: 16
            rightMargin: 16
            topMargin: 12
            bottomMargin: 100
            clip: true
            model: model.cards
            cellWidth: page.layout.cellWidth + page.layout.spacing
            cellHeight: page.layout.cellWidth / page.layout.ratio + page.layout.spacing
            delegate: MediaCard {
                required property int index
                required property var modelData
                width: page.layout.cellWidth
                height: page.layout.cellWidth / page.layout.ratio
                card: modelData
                autofocus: index === 0
                onSelect: model.openItem(index)
            }
        }
        MediaShimmerGrid {
            anchors.fill: parent
            embedded: true
            visible: model.isLoading && model.cards.length === 0
        }
        SourceMediaEmptyState {
            objectName: "collectionEmptyState"
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 480)
            visible: !model.isLoading && model.errorText.length === 0 && model.cards.length === 0
            icon: "search_off"
            title: qsTrId("mediaServer.collectionEmpty")
            actionLabel: qsTrId("common.retry")
            onAction: () => model.loadData()
        }
        SourceCredentialFailureView {
            objectName: "collectionCredentialFailure"
            anchors.fill: parent
            visible: !model.isLoading && model.hasCredentialFailure && model.cards.length === 0
            sourceId: page.sourceId
            status: model.credentialStatus
            reloadAction: () => model.loadData()
        }
        Column {
            objectName: "collectionErrorState"
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 480)
            spacing: 12
            visible: !model.isLoading && model.errorText.length > 0 && !model.hasCredentialFailure
                     && model.cards.length === 0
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
                text: model.errorText
                color: Theme.textSecondary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            TVFocusable {
                objectName: "collectionRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: retryText.implicitWidth + 48
                height: 40
                autofocus: true
                borderRadius: 24
                borderWidth: 3
                focusScale: 1.05
                onSelect: model.loadData()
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
    }
}
