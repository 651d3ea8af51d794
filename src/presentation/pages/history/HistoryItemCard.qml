import QtQuick
import Kestro

// One history entry: a video card with its progress and the time left, swipe to delete, and a
// status line ("Watched" or the percentage, then when it was last played).
VideoItemCard {
    id: card

    property string badgeKind
    property string badgeLabel
    property string timeText

    showPlayButton: true
    dismissible: true
    status: Component {
        StatusRow {
            objectName: "historyRowStatus"
            badgeKind: card.badgeKind
            badgeLabel: card.badgeLabel
            timeText: card.timeText
        }
    }
}
