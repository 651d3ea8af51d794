import QtQuick
import Kestro

// The sheet a long press on a playlist tile opens: the name, "Rename" (focused) and a red
// "Delete". It closes its route with "rename" or "delete"; dismissed, with nothing.
FocusScope {
    id: sheet

    property string playlistName
    // Given by the router.
    property AppRoute route: null

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined

    Rectangle {
        objectName: "playlistOptionsSheet"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 640)
        height: content.implicitHeight + 24
        radius: 24
        color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.95)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)

        Column {
            id: content
            y: 12
            width: parent.width

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 4
                radius: 2
                color: "transparent"
            }
            Text {
                objectName: "playlistOptionsName"
                x: 20
                width: parent.width - 40
                topPadding: 12
                bottomPadding: 12
                text: sheet.playlistName
                color: Theme.textPrimary
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            FocusableListTile {
                objectName: "playlistOptionsRename"
                width: parent.width
                title: qsTrId("common.rename")
                leading: renameIcon
                autofocus: true
                onTap: Router.removeRoute(sheet.route, "rename")
            }
            FocusableListTile {
                objectName: "playlistOptionsDelete"
                width: parent.width
                title: qsTrId("common.delete")
                titleColor: Theme.error
                leading: deleteIcon
                onTap: Router.removeRoute(sheet.route, "delete")
            }
            Item { width: 1; height: 16 }
        }
    }
    Component {
        id: renameIcon
        Rectangle {
            width: 36
            height: 36
            radius: 10
            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
            Icon { anchors.centerIn: parent; name: "edit"; size: 20; color: Theme.primary }
        }
    }
    Component {
        id: deleteIcon
        Rectangle {
            width: 36
            height: 36
            radius: 10
            color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.15)
            Icon { anchors.centerIn: parent; name: "delete"; size: 20; color: Theme.error }
        }
    }
}
