import QtQuick
import Kestro

// A playlist's tile on the playlists page: a glass card washed with the playlist's colour, a
// disc with its icon, the name and a chip with the item count. It shrinks a little while
// pressed; select runs `tapped`, a long press `longPressed`.
TVFocusable {
    id: card

    property string name
    property string countText
    property color tint: Theme.primary
    property bool liked: false

    signal tapped()
    signal longPressed()

    focusScale: 1.05
    borderRadius: 20
    borderWidth: 3
    animationDuration: 200
    onSelect: card.tapped()
    onLongPress: card.longPressed()

    Item {
        id: face
        anchors.fill: parent
        scale: press.active ? 0.95 : 1
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Qt.rgba(1, 1, 1, 0.06)
            border.width: 1
            border.color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.3)
        }
        Item {
            id: upper
            width: parent.width
            height: parent.height * 3 / 5
            clip: true

            Rectangle {
                anchors.fill: parent
                radius: 20
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.25) }
                }
            }
            // A faint grid in the playlist's colour.
            Repeater {
                model: Math.ceil(upper.width / 20)
                Rectangle {
                    required property int index
                    x: index * 20
                    width: 1
                    height: upper.height
                    color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.1)
                }
            }
            Repeater {
                model: Math.ceil(upper.height / 20)
                Rectangle {
                    required property int index
                    y: index * 20
                    width: upper.width
                    height: 1
                    color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.1)
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 64
                height: 64
                radius: 32
                color: card.tint
                Icon {
                    anchors.centerIn: parent
                    name: card.liked ? "favorite" : "playlist_play"
                    size: 32
                    color: Theme.white
                }
            }
        }
        Column {
            anchors.top: upper.bottom
            anchors.topMargin: 8
            x: 12
            width: parent.width - 24
            spacing: 6

            Text {
                objectName: "playlistTileName"
                width: parent.width
                text: card.name
                color: Theme.textPrimary
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                width: count.implicitWidth + 16
                height: 22
                radius: 11
                color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.2)
                Text {
                    id: count
                    objectName: "playlistTileCount"
                    anchors.centerIn: parent
                    text: card.countText
                    color: Theme.textSecondary
                    font.pixelSize: 12
                }
            }
        }
    }

    // Passive: the wrapper takes the taps and long presses, this only shows the press.
    PointHandler { id: press }
}
