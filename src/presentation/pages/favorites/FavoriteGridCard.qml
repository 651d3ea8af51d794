import QtQuick
import Kestro

// One local favourite in the favourites grid: the thumbnail with its progress and time, the
// "Last played" badge on the last played one, the title and the folder's name. It is one focus
// stop (select: `tapped`, long select: `longPressed`); the focus look shows on TV devices only,
// and the card's border is its ring.
Item {
    id: card

    property string mediaRefId
    property string title
    property string folderName
    property string thumbnailUrl
    property string durationText
    // Negative: none.
    property real progress: -1
    property bool isLastPlayed: false
    property bool autofocus: false

    signal tapped()
    signal longPressed()

    readonly property bool focused: focusTarget.isFocused
    readonly property color accent: Theme.primary
    readonly property color lightAccent: Theme.secondary
    readonly property bool focusLook: focusTarget.showsRing
    readonly property bool highlighted: isLastPlayed && !focusLook

    TVFocusable {
        id: focusTarget
        objectName: "favoriteTileFocus"
        anchors.fill: parent
        autofocus: card.autofocus
        enableFocusEffect: false
        focusScale: 1.05
        borderRadius: 16
        onSelect: card.tapped()
        onLongPress: card.longPressed()

        Rectangle {
            objectName: "favoriteTileFrame"
            anchors.fill: parent
            radius: 16
            clip: true
            color: card.highlighted ? Qt.rgba(card.lightAccent.r, card.lightAccent.g, card.lightAccent.b, 0.12)
                                    : Qt.rgba(1, 1, 1, 0.05)
            border.width: card.focusLook ? 2 : card.highlighted ? 1.5 : 1
            border.color: card.focusLook ? card.accent
                          : card.highlighted ? Qt.rgba(card.lightAccent.r, card.lightAccent.g, card.lightAccent.b, 0.5)
                          : Qt.rgba(1, 1, 1, 0.1)

            MediaThumbnail {
                id: thumbnail
                width: parent.width
                height: parent.width * 9 / 16
                borderRadius: 0
                mediaRefId: card.mediaRefId
                thumbnailUrl: card.thumbnailUrl
                progress: card.progress
                durationText: card.durationText
                glowColor: Theme.primary
                progressColor: Theme.primary
                progressEndColor: Theme.secondary
                showPlayButton: true
                playButtonSize: 32
            }
            Rectangle {
                objectName: "favoriteTileLastPlayed"
                visible: card.isLastPlayed
                x: 6
                y: 6
                width: badgeRow.implicitWidth + 12
                height: badgeRow.implicitHeight + 6
                radius: 8
                color: Qt.rgba(card.lightAccent.r, card.lightAccent.g, card.lightAccent.b, 0.9)
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 4
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "play_circle_filled"
                        size: 12
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTrId("common.lastPlayed")
                        color: "white"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
            Column {
                anchors.top: thumbnail.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                spacing: 2
                Text {
                    objectName: "favoriteTileTitle"
                    width: parent.width
                    text: card.title
                    color: Theme.textPrimary
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    lineHeight: 1.2
                    wrapMode: Text.Wrap
                    maximumLineCount: card.folderName.length > 0 ? 1 : 2
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "favoriteTileFolder"
                    width: parent.width
                    visible: card.folderName.length > 0
                    text: card.folderName
                    color: Theme.textSecondary
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }
        }
    }
}
