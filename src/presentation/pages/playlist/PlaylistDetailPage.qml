import QtQuick
import QtQuick.Controls.Basic
import Kestro

// One playlist's items: select plays them as a queue from that row, a drag on a row's handle
// moves it (on screen first, then in the store), the delete button or the row menu removes it.
// Opened with the playlist itself (`playlist`) or by the route "/playlists/:id".
FocusScope {
    id: page
    objectName: "playlistDetailPage"

    // Given by the router.
    property AppRoute route: null
    // The playlist as the playlists page hands it over.
    property var playlist: null
    readonly property alias model: pageModel

    PlaylistDetailPageModel {
        id: pageModel
        view: page
    }
    Component.onCompleted: {
        const args = page.route ? page.route.arguments : null
        pageModel.open(page.playlist ? page.playlist : {},
                       args && args.id !== undefined ? args.id : "")
    }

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
            objectName: "playlistDetailBack"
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
        Text {
            objectName: "playlistDetailTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: pageModel.title
            color: Theme.textPrimary
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
        }
    }

    BusyIndicator {
        objectName: "playlistDetailLoading"
        anchors.centerIn: parent
        visible: pageModel.content === "loading"
        running: visible
    }

    FocusScope {
        objectName: "playlistDetailError"
        anchors.fill: parent
        visible: pageModel.content === "error"
        focus: visible

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            spacing: 24

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 88
                height: 88
                radius: 44
                color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.12)
                Icon {
                    anchors.centerIn: parent
                    name: "error_outline"
                    size: 44
                    color: Theme.error
                }
            }
            Text {
                objectName: "playlistDetailErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: pageModel.errorText
                color: Theme.textSecondary
                font.pixelSize: 15
            }
            TVFocusable {
                objectName: "playlistDetailGoBack"
                anchors.horizontalCenter: parent.horizontalCenter
                width: goBack.implicitWidth + 32
                height: 40
                borderRadius: 20
                autofocus: true
                onSelect: Router.pop()
                Text {
                    id: goBack
                    anchors.centerIn: parent
                    text: qsTrId("browser.goBack")
                    color: Theme.primary
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    PlaylistDetailEmptyState {
        objectName: "playlistDetailEmpty"
        anchors.fill: parent
        anchors.topMargin: 56
        visible: pageModel.content === "empty"
    }

    ListView {
        id: list
        objectName: "playlistDetailList"
        readonly property real rowHeight: 92
        visible: pageModel.content === "list"
        focus: visible
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        topMargin: 56 + 16
        bottomMargin: 32
        spacing: 8
        clip: true
        keyNavigationEnabled: false
        model: pageModel.items
        delegate: Item {
            id: row
            required property int index
            required property var itemId
            required property string mediaRefId
            required property string title
            required property string folder
            required property string thumbnailUrl
            required property string durationText
            required property string addedText

            width: list.width
            height: list.rowHeight
            z: card.dragging ? 10 : 0

            PlaylistItemCard {
                id: card
                objectName: "playlistRow_" + row.mediaRefId
                width: row.width
                height: row.height
                mediaRefId: row.mediaRefId
                title: row.title
                subtitle: row.folder
                thumbnailUrl: row.thumbnailUrl
                durationText: row.durationText
                // Its place in the list: stored positions keep gaps after a removal.
                positionText: String(row.index + 1)
                addedText: row.addedText
                autofocus: row.index === 0
                onTapped: pageModel.playAt(row.index)
                onLongPressed: pageModel.showRowMenu(row.index)
                onRemoveAsked: pageModel.removeAt(row.index)
                onDragFinished: {
                    const center = row.y + card.y + card.height / 2
                    const gap = pageModel.dropGap(center, list.rowHeight + list.spacing)
                    card.y = 0
                    pageModel.reorder(row.index, gap)
                }
            }
        }
    }
}
