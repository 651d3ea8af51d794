import QtQuick
import Kestro

// A small status: an icon and a label in `color` on a faint surface of it. `kind` picks a
// fixed icon and colour: "progress" (blue play circle), "liked" (red heart) or "watched"
// (green check circle); without one, `icon` and `color` are the caller's.
Item {
    id: badge

    property string kind
    property string label
    property string icon: kind === "progress" ? "play_circle_outline"
                          : kind === "liked" ? "favorite"
                          : kind === "watched" ? "check_circle" : ""
    property color color: kind === "liked" ? Theme.error
                          : kind === "watched" ? Theme.success : Theme.primary

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 6

    MediaSurface {
        anchors.fill: parent
        decoration: MediaDecorations.statusBadgeDecoration(badge.color)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.icon.length > 0
            name: badge.icon
            size: 12
            color: badge.color
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.label
            color: badge.color
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
}
