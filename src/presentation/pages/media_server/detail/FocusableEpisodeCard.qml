import QtQuick
import Kestro

// One row of the portrait episode list: thumbnail with progress and played mark, title,
// overview and time. A short select plays, one held 600 ms opens the episode's actions; the
// series' target episode has a gold frame and its badge.
TVFocusable {
    id: card

    // A map of SourceDetailViewModel.episodes.
    property var episode: ({})
    property bool isTarget: episode.isTarget === true
    property bool isLast
    // Take the focus after the next frame while set.
    property bool requestFocus
    signal focusClaimed()

    readonly property bool highlighted: showsRing

    enableFocusEffect: false
    focusScale: 1
    height: rowBox.implicitHeight + (isTarget ? 36 : 20)
    scale: highlighted ? 1.02 : 1.0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    function claim() {
        Qt.callLater(() => {
            if (card.requestFocus)
                card.forceActiveFocus()
        })
    }
    onRequestFocusChanged: if (requestFocus) claim()
    Component.onCompleted: if (requestFocus) claim()
    onFocusChange: (hasFocus) => {
        if (hasFocus) {
            CinemaHaptics.selection()
            card.focusClaimed()
        }
    }

    Rectangle {
        objectName: "episodeTargetFrame"
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        visible: card.isTarget
        radius: 12
        color: Qt.rgba(0xC8 / 255, 0xA2 / 255, 0x65 / 255, 0.12)
        border.width: 1.5
        border.color: Qt.rgba(0xC8 / 255, 0xA2 / 255, 0x65 / 255, 0.55)
    }
    Rectangle {
        objectName: "episodeDivider"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 0.5
        visible: !card.isTarget && !card.isLast
        color: Qt.rgba(1, 1, 1, 0.08)
    }

    Row {
        id: rowBox
        x: card.isTarget ? 12 : 0
        y: card.isTarget ? 18 : 10
        width: card.width - 2 * x
        spacing: 12

        Rectangle {
            id: thumb
            width: 140
            height: 140 * 9 / 16
            radius: 8
            color: Theme.surface
            clip: true
            Icon {
                anchors.centerIn: parent
                visible: image.status !== Image.Ready
                name: "movie"
                size: 28
                color: Theme.textMuted
            }
            Image {
                id: image
                anchors.fill: parent
                source: card.episode.imageUrl || ""
                sourceSize.width: Math.round(140 * Screen.devicePixelRatio)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            Rectangle {
                objectName: "episodeProgress"
                anchors.bottom: parent.bottom
                width: parent.width
                height: card.isTarget ? 3 : 2
                visible: card.episode.progress > 0
                color: Qt.rgba(1, 1, 1, 0.2)
                Rectangle {
                    width: parent.width * Math.min(1, card.episode.progress || 0)
                    height: parent.height
                    color: Theme.accentGold
                }
            }
            Rectangle {
                objectName: "episodePlayedDot"
                visible: card.episode.isPlayed === true
                width: 8
                height: 8
                radius: 4
                x: parent.width - 14
                y: 6
                color: Theme.accentGold
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: card.highlighted ? 2 : 0
                border.color: Theme.white92
            }
        }

        Column {
            width: rowBox.width - thumb.width - rowBox.spacing
            spacing: 4
            Row {
                visible: card.isTarget && (card.episode.badge || "").length > 0
                spacing: 4
                Icon {
                    name: "play_arrow"
                    size: 12
                    color: Theme.accentGold
                }
                Text {
                    objectName: "episodeBadge"
                    text: card.episode.badge || ""
                    font.pixelSize: 11
                    font.bold: true
                    font.letterSpacing: 0.4
                    color: Theme.accentGold
                }
            }
            Text {
                objectName: "episodeTitle"
                width: parent.width
                text: card.episode.title || ""
                font.pixelSize: card.isTarget ? 15 : 14
                font.weight: card.isTarget ? Font.Bold : Font.DemiBold
                elide: Text.ElideRight
                color: Theme.textStrong
            }
            Text {
                width: parent.width
                visible: text.length > 0
                text: card.episode.overview || ""
                font.pixelSize: 12
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: Theme.textTertiary
            }
            Text {
                objectName: "episodeTime"
                visible: text.length > 0
                topPadding: 2
                text: card.episode.timeText || ""
                font.pixelSize: 11
                font.weight: card.isTarget ? Font.DemiBold : Font.Normal
                color: card.isTarget ? Theme.accentGold : Theme.textTertiary
            }
        }
    }
}
