import QtQuick
import Kestro

// The bar over a source home's content: back, the source's name, and the collections,
// favourites, search and refresh buttons. Left and right stay inside the row; down goes to the
// hero when there is one.
Item {
    id: chrome
    objectName: "floatingTopChrome"

    property string title
    property bool showsCollections: false
    // Down moves to the hero when this is set.
    property var moveDown: null
    readonly property alias backButton: back

    signal backTapped()
    signal collectionsTapped()
    signal favoritesTapped()
    signal searchTapped()
    signal refreshTapped()

    height: 80

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.5) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    FocusScope {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16

        readonly property var buttons: [back, collections, favorites, search, refresh]
            .filter((b) => b.visible)

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Down) {
                if (chrome.moveDown) {
                    chrome.moveDown()
                    event.accepted = true
                }
                return
            }
            if (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right)
                return
            const at = row.buttons.findIndex((b) => b.activeFocus)
            if (at < 0)
                return
            const next = at + (event.key === Qt.Key_Left ? -1 : 1)
            if (next >= 0 && next < row.buttons.length)
                row.buttons[next].forceActiveFocus()
            event.accepted = true
        }

        GlassIconButton {
            id: back
            objectName: "chromeBack"
            anchors.verticalCenter: parent.verticalCenter
            icon: "arrow_back"
            tooltip: qsTrId("common.close")
            onSelect: chrome.backTapped()
        }
        Text {
            objectName: "chromeTitle"
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.right: actions.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: chrome.title
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            GlassIconButton {
                id: collections
                objectName: "chromeCollections"
                visible: chrome.showsCollections
                icon: "video_library"
                tooltip: qsTrId("mediaServer.collection")
                onSelect: chrome.collectionsTapped()
            }
            GlassIconButton {
                id: favorites
                objectName: "chromeFavorites"
                icon: "favorite_border"
                tooltip: qsTrId("mediaServer.favorites")
                onSelect: chrome.favoritesTapped()
            }
            GlassIconButton {
                id: search
                objectName: "chromeSearch"
                icon: "search"
                tooltip: qsTrId("common.search")
                onSelect: chrome.searchTapped()
            }
            GlassIconButton {
                id: refresh
                objectName: "chromeRefresh"
                icon: "refresh"
                tooltip: qsTrId("common.refresh")
                onSelect: chrome.refreshTapped()
            }
        }
    }
}
