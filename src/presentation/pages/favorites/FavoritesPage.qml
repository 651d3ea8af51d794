import QtQuick
import Kestro

// The app-wide favourites: an entry per media server, then the local favourites as a list or
// a grid. The favourite last played from here is marked, and the page jumps to it once when
// it first opens.
FocusScope {
    id: page
    objectName: "favoritesPage"

    // Given by the router.
    property AppRoute route: null
    readonly property alias model: pageModel
    readonly property Item rowsView: pageModel.isGridView ? grid : list
    readonly property bool showsContent: pageModel.contentState === "content"

    FavoritesPageModel {
        id: pageModel
        rowsView: page.rowsView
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
        variant: "favorites"
    }

    Item {
        id: appBar
        width: parent.width
        height: 56
        z: 2

        TVFocusable {
            id: backButton
            objectName: "favoritesBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 20
            focusScale: 1
            // Without local favourites the back button holds the focus.
            focus: !pageModel.hasItems && pageModel.contentState !== "loading"
            onSelect: Router.pop()
            Icon {
                anchors.centerIn: parent
                name: "arrow_back"
                color: Theme.textPrimary
            }
        }
        Row {
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "favorite"
                size: 22
                color: Theme.favorite
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("favorites.title")
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.Medium
            }
        }
        Row {
            objectName: "favoritesActions"
            visible: pageModel.hasItems
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            FavoritesAppBarAction {
                objectName: "favoritesResume"
                icon: pageModel.hasLastPlayed ? "play_circle_filled" : "play_arrow"
                tooltip: pageModel.hasLastPlayed ? qsTrId("common.resumePlayback") : qsTrId("common.play")
                active: pageModel.hasLastPlayed
                onSelect: pageModel.resume()
            }
            FavoritesAppBarAction {
                objectName: "favoritesViewSwitch"
                icon: pageModel.isGridView ? "view_list" : "grid_view"
                tooltip: pageModel.isGridView ? qsTrId("common.listView") : qsTrId("common.gridView")
                onSelect: pageModel.toggleGridView()
            }
            Item { width: 4; height: 1 }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: appBar.height

        MediaLoadingState {
            objectName: "favoritesLoading"
            anchors.fill: parent
            visible: pageModel.contentState === "loading"
        }
        MediaEmptyState {
            objectName: "favoritesEmpty"
            anchors.fill: parent
            visible: pageModel.contentState === "empty"
            kind: "favorites"
            title: qsTrId("favorites.emptyTitle")
            message: qsTrId("favorites.emptySubtitle")
        }

        Component {
            id: headerBlock
            Column {
                id: headerColumn
                objectName: "favoritesHeader"
                x: 16
                width: (page.rowsView ? page.rowsView.width : page.width) - 32
                topPadding: 16
                bottomPadding: pageModel.serverSources.length > 0 ? 8 : 0
                spacing: 8
                Text {
                    visible: pageModel.serverSources.length > 0
                    text: qsTrId("favorites.serverFavorites")
                    color: Theme.textSecondary
                    font.pixelSize: 13
                    font.bold: true
                }
                Repeater {
                    model: pageModel.serverSources
                    ServerFavoritesEntry {
                        required property var modelData
                        width: headerColumn.width
                        sourceId: modelData.id
                        name: modelData.name
                        onOpen: pageModel.openServerFavorites(modelData.id)
                    }
                }
                Text {
                    visible: pageModel.serverSources.length > 0 && pageModel.hasItems
                    text: qsTrId("favorites.localFavorites")
                    color: Theme.textSecondary
                    font.pixelSize: 13
                    font.bold: true
                }
            }
        }

        ListView {
            id: list
            objectName: "favoritesList"
            readonly property bool shown: page.showsContent && !pageModel.isGridView
            anchors.fill: parent
            visible: shown
            focus: shown && pageModel.hasItems
            clip: true
            keyNavigationEnabled: false
            reuseItems: false
            spacing: 12
            bottomMargin: 32
            boundsBehavior: Flickable.DragAndOvershootBounds
            header: headerBlock
            model: shown ? pageModel.rows : null
            onContentYChanged: if (shown) pageModel.setScrollOffset(contentY - originY)
            onDragEnded: if (contentY - originY < -80) pageModel.refresh()
            // Each row is a focus scope around its card: the view may hand the focus to its
            // current row, and the card's own stop keeps it.
            delegate: FocusScope {
                id: listRow
                required property int index
                required property string mediaRefId
                required property string title
                required property string thumbnail
                required property string subtitle
                required property string durationText
                required property real progress
                required property bool isLastPlayed
                required property string badgeKind
                required property string badgeLabel
                required property string addedText
                x: 16
                width: list.width - 32
                height: 92
                StaggeredFadeSlide {
                    anchors.fill: parent
                    index: 0
                    FavoriteItemCard {
                        objectName: "favoriteRow_" + listRow.mediaRefId
                        width: listRow.width
                        height: listRow.height
                        mediaRefId: listRow.mediaRefId
                        title: listRow.title
                        thumbnailUrl: listRow.thumbnail
                        subtitle: listRow.subtitle
                        durationText: listRow.durationText
                        progress: listRow.progress
                        isLastPlayed: listRow.isLastPlayed
                        badgeKind: listRow.badgeKind
                        badgeLabel: listRow.badgeLabel
                        addedText: listRow.addedText
                        autofocus: true
                        dismissAction: () => pageModel.remove(listRow.index)
                        onTapped: pageModel.play(listRow.index)
                        onLongPressed: pageModel.openActions(listRow.index)
                        onFocusedChanged: if (focused) list.currentIndex = listRow.index
                    }
                }
            }
        }

        GridView {
            id: grid
            objectName: "favoritesGrid"
            readonly property bool shown: page.showsContent && pageModel.isGridView
            readonly property int columns: pageModel.gridColumns(width)
            readonly property real tileWidth: pageModel.gridTileWidth(width)
            readonly property real tileHeight: pageModel.gridTileHeight(width)
            anchors.fill: parent
            visible: shown
            focus: shown && pageModel.hasItems
            clip: true
            keyNavigationEnabled: false
            reuseItems: false
            leftMargin: 16
            rightMargin: 16
            bottomMargin: 32
            cellWidth: tileWidth + 12
            cellHeight: tileHeight + 12
            boundsBehavior: Flickable.DragAndOvershootBounds
            header: headerBlock
            model: shown ? pageModel.rows : null
            onContentYChanged: if (shown) pageModel.setScrollOffset(contentY - originY)
            onDragEnded: if (contentY - originY < -80) pageModel.refresh()
            delegate: FocusScope {
                id: tile
                required property int index
                required property string mediaRefId
                required property string title
                required property string thumbnail
                required property string folderName
                required property string durationText
                required property real progress
                required property bool isLastPlayed
                width: grid.tileWidth
                height: grid.tileHeight
                StaggeredFadeSlide {
                    anchors.fill: parent
                    index: 0
                    FavoriteGridCard {
                        objectName: "favoriteTile_" + tile.mediaRefId
                        width: tile.width
                        height: tile.height
                        mediaRefId: tile.mediaRefId
                        title: tile.title
                        thumbnailUrl: tile.thumbnail
                        folderName: tile.folderName
                        durationText: tile.durationText
                        progress: tile.progress
                        isLastPlayed: tile.isLastPlayed
                        autofocus: true
                        onTapped: pageModel.play(tile.index)
                        onLongPressed: pageModel.openActions(tile.index)
                        onFocusedChanged: if (focused) grid.currentIndex = tile.index
                    }
                }
            }
        }
    }

    TVFocusable {
        id: backToTop
        objectName: "favoritesBackToTop"
        readonly property bool shown: pageModel.backToTopVisible
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: parent.height - 24 - height + (shown ? 0 : height * 1.5)
        width: 52
        height: 52
        borderRadius: 26
        opacity: shown ? 1 : 0
        enabled: shown
        canRequestFocus: shown
        Accessible.name: qsTrId("common.backToTop")
        Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        onSelect: page.scrollToTop()
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.primary
        }
        Icon {
            anchors.centerIn: parent
            name: "arrow_upward"
            color: "white"
        }
    }

    function scrollToTop() {
        if (!page.rowsView)
            return
        scrollAnimation.target = page.rowsView
        scrollAnimation.to = page.rowsView.originY
        scrollAnimation.restart()
    }
    NumberAnimation {
        id: scrollAnimation
        property: "contentY"
        duration: 400
        easing.type: Easing.OutCubic
    }
}
