import QtQuick
import Kestro

// One local favourite in the favourites list: a video card with its folder, its progress and
// time, swipe to remove, and a status line of badges ("Last played", then "Watched", "Liked"
// or the percentage) with the time it was liked.
VideoItemCard {
    id: row

    property string addedText
    property bool isLastPlayed: false
    property string badgeKind
    property string badgeLabel

    showPlayButton: true
    dismissible: true
    accentColor: isLastPlayed ? Theme.secondary : null
    status: Component {
        Item {
            implicitHeight: badges.implicitHeight
            Flow {
                id: badges
                anchors.left: parent.left
                anchors.right: added.left
                anchors.rightMargin: 8
                spacing: 6
                StatusBadge {
                    objectName: "favoriteRowLastPlayed"
                    visible: row.isLastPlayed
                    icon: "play_circle_filled"
                    color: Theme.secondary
                    label: qsTrId("common.lastPlayed")
                }
                StatusBadge {
                    objectName: "favoriteRowBadge"
                    kind: row.badgeKind
                    label: row.badgeLabel
                }
            }
            RelativeTimeBadge {
                id: added
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.addedText
                color: Theme.textSecondary
            }
        }
    }
}
