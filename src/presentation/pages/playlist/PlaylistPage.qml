import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The user's own playlists as tiles, the most recently changed first: select opens one, a long
// press offers rename and delete, the bar's plus (or the empty state's button) creates one.
FocusScope {
    id: page
    objectName: "playlistPage"

    // Given by the router.
    property AppRoute route: null
    readonly property alias model: pageModel

    PlaylistPageModel { id: pageModel }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    AmbientBackground {
        objectName: "pageAmbientBackground"
        anchors.fill: parent
        variant: "playlists"
    }

    Item {
        id: appBar
        width: parent.width
        height: 56
        z: 1

        TVFocusable {
            id: backButton
            objectName: "playlistsBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 20
            focusScale: 1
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
                name: "playlist_play"
                size: 24
                color: Theme.secondary
            }
            Text {
                objectName: "playlistsTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("playlist.title")
                color: Theme.textPrimary
                font.pixelSize: 20
                font.bold: true
            }
        }
        TVFocusable {
            objectName: "playlistsAdd"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 12
            focusScale: 1.05
            onSelect: pageModel.createPlaylist()
            Rectangle {
                anchors.fill: parent
                radius: 12
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35) }
                    GradientStop { position: 1; color: Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b, 0.2) }
                }
                border.width: 1
                border.color: Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b, 0.4)
            }
            Icon {
                anchors.centerIn: parent
                name: "add"
                color: Theme.textPrimary
            }
        }
    }

    BusyIndicator {
        objectName: "playlistsLoading"
        anchors.centerIn: parent
        visible: pageModel.loading
        running: visible
    }

    GridView {
        id: grid
        objectName: "playlistsGrid"
        readonly property int columns: pageModel.columnsFor(page.Window.width, page.Window.height)
        readonly property real spacing: 16
        visible: !pageModel.loading && pageModel.playlists.length > 0
        anchors.fill: parent
        anchors.leftMargin: 16 - spacing / 2
        anchors.rightMargin: 16 - spacing / 2
        topMargin: 56 + 16
        bottomMargin: 32
        clip: true
        focus: visible
        cellWidth: width / columns
        cellHeight: (cellWidth - spacing) / 0.85 + spacing
        model: pageModel.playlists
        keyNavigationEnabled: false
        // A scope of its own: the view hands the focus to its current cell, which passes it on
        // to the tile inside.
        delegate: FocusScope {
            id: cell
            required property var modelData
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight

            StaggeredFadeSlide {
                x: grid.spacing / 2
                y: grid.spacing / 2
                width: cell.width - grid.spacing
                height: cell.height - grid.spacing
                index: cell.index
                delay: 50
                duration: 400

                PlaylistPageCard {
                    objectName: "playlistTile_" + cell.modelData.name
                    anchors.fill: parent
                    name: cell.modelData.name
                    countText: cell.modelData.countText
                    tint: cell.modelData.color
                    liked: cell.modelData.liked
                    autofocus: cell.index === 0
                    onTapped: pageModel.openPlaylist(cell.index)
                    onLongPressed: pageModel.showOptions(cell.index)
                }
            }
        }
    }

    PlaylistsEmptyState {
        objectName: "playlistsEmpty"
        anchors.fill: parent
        anchors.topMargin: 56
        visible: !pageModel.loading && pageModel.playlists.length === 0
        focus: visible
        onCreate: pageModel.createPlaylist()
    }
}
