import QtQuick
import Kestro

// A cell of the landscape grid: the picture with a play badge, progress bar and check mark,
// then the title and time. A short select plays; one held 600 ms opens the episode's actions,
// or plays a card that has none.
TVFocusable {
    id: card

    // A map of SourceDetailViewModel.episodes.
    property var episode: ({})
    property bool isSeries
    readonly property bool highlighted: showsRing

    enableFocusEffect: false
    focusScale: 1

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(1, 1, 1, card.highlighted ? 0.15 : 0.08)
        border.width: card.highlighted ? 2 : 0
        border.color: Theme.primary
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    Column {
        anchors.fill: parent
        Rectangle {
            id: picture
            width: parent.width
            height: parent.height - text.height
            radius: 12
            color: Theme.cardColor
            clip: true
            Icon {
                anchors.centerIn: parent
                visible: image.status !== Image.Ready
                name: "movie"
                size: 40
                color: Theme.textMuted
            }
            Image {
                id: image
                anchors.fill: parent
                source: card.episode.imageUrl || ""
                sourceSize.width: 480
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            Rectangle {
                anchors.centerIn: parent
                width: 44
                height: 44
                radius: 22
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.9)
                opacity: card.highlighted ? 1 : 0.7
                Behavior on opacity { NumberAnimation { duration: 150 } }
                Icon {
                    anchors.centerIn: parent
                    name: "play_arrow"
                    size: 24
                    color: "white"
                }
            }
            Rectangle {
                objectName: "landscapeProgress"
                anchors.bottom: parent.bottom
                width: parent.width
                height: 4
                visible: !card.episode.isPlayed && card.episode.progress > 0
                color: Qt.rgba(0, 0, 0, 0.5)
                Rectangle {
                    width: parent.width * Math.min(1, card.episode.progress || 0)
                    height: parent.height
                    color: Theme.primary
                }
            }
            Rectangle {
                objectName: "landscapePlayedMark"
                visible: card.episode.isPlayed === true
                x: parent.width - width - 8
                y: 8
                width: 26
                height: 26
                radius: 12
                color: Qt.rgba(0, 0, 0, 0.6)
                Icon {
                    anchors.centerIn: parent
                    name: "check"
                    size: 18
                    color: Theme.watchedMark
                }
            }
        }
        Column {
            id: text
            width: parent.width
            padding: 10
            spacing: 4
            Text {
                objectName: "landscapeEpisodeTitle"
                width: parent.width - 20
                text: card.episode.title || ""
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                font.pixelSize: 14
                color: "white"
            }
            Text {
                visible: text.length > 0
                text: card.episode.timeText || ""
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }
    }
}
