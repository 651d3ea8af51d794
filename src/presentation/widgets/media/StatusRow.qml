import QtQuick
import Kestro

// A card's status line: a status badge at the left and a relative time at the right.
Item {
    id: statusRow

    property string badgeKind: "progress"
    property string badgeLabel
    property string timeText

    implicitHeight: Math.max(badge.implicitHeight, time.implicitHeight)

    StatusBadge {
        id: badge
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        kind: statusRow.badgeKind
        label: statusRow.badgeLabel
    }
    RelativeTimeBadge {
        id: time
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: statusRow.timeText
    }
}
