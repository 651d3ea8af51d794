import QtQuick
import Kestro

// "See All" and a chevron after a section's heading. It acts on the release of a select whose
// press it saw itself, so a press begun elsewhere does nothing here.
TVFocusable {
    id: link
    objectName: "seeAllLink"

    readonly property bool lit: hover.hovered || showsRing
    readonly property color ink: lit ? Theme.textPrimary : Theme.textTertiary

    enableFocusEffect: false
    focusScale: 1
    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight + 8
    onIsFocusedChanged: if (isFocused) CinemaHaptics.selection()
    onSelect: CinemaHaptics.light()

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("mediaServer.seeAll")
            color: link.ink
            font.pixelSize: 13
            font.letterSpacing: 0.2
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 16
            color: link.ink
        }
    }
}
