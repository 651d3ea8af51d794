import QtQuick
import Kestro

// The playlists page without a playlist: a pulsing playlist icon on a blue glow, two lines and
// the focused "Create Playlist" button.
FocusScope {
    id: state

    signal create()

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 16

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            height: 120
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.2) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            Icon {
                objectName: "playlistsEmptyIcon"
                anchors.centerIn: parent
                name: "playlist_play"
                size: 56
                color: Qt.rgba(0x60 / 255, 0xA5 / 255, 0xFA / 255, 0.7)
                SequentialAnimation on scale {
                    running: state.visible
                    loops: Animation.Infinite
                    NumberAnimation { from: 0.8; to: 1.0; duration: 2000; easing.type: Easing.InOutQuad }
                    NumberAnimation { from: 1.0; to: 0.8; duration: 2000; easing.type: Easing.InOutQuad }
                }
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTrId("playlist.noPlaylists")
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("playlist.createFirst")
            color: Theme.textSecondary
            font.pixelSize: 14
        }
        TVFocusable {
            objectName: "playlistsEmptyCreate"
            anchors.horizontalCenter: parent.horizontalCenter
            width: label.implicitWidth + 72
            height: 48
            borderRadius: 24
            autofocus: true
            onSelect: state.create()
            Rectangle {
                anchors.fill: parent
                radius: 24
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.primary }
                    GradientStop { position: 1; color: Theme.secondary }
                }
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "add"
                    size: 20
                    color: Theme.white
                }
                Text {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTrId("playlist.create")
                    color: Theme.white
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
