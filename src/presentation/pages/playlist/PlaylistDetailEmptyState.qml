import QtQuick
import Kestro

// A playlist without items: a playlist-add icon in an accent halo and where items come from.
Item {
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            height: 100
            radius: 50
            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
            Icon {
                anchors.centerIn: parent
                name: "playlist_add"
                size: 56
                color: Theme.primary
            }
        }
        Item { width: 1; height: 24 }
        Text {
            objectName: "playlistDetailEmptyTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTrId("playlist.emptyTitle")
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Item { width: 1; height: 8 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("playlist.emptySubtitle")
            color: Theme.textSecondary
            font.pixelSize: 14
        }
    }
}
