import QtQuick
import Kestro

// A media list with nothing in it: a softly pulsing circle with an icon, a title, a muted
// message and an optional action. `kind` gives the look of the favourites ("favorites": a red
// heart outline), the history ("history": a history clock) or the tag filter ("noTags": a
// label-off outline); otherwise `icon` and `accentColor` are the caller's.
Item {
    id: state

    property string kind
    property string title
    property string message
    property string icon: kind === "favorites" ? "favorite_border"
                          : kind === "history" ? "history"
                          : kind === "noTags" ? "label_off" : ""
    // Null: the glow is blue and the icon a muted grey.
    property var accentColor: kind === "favorites" ? Theme.favoritesEmptyAccent : null
    property Component action: null

    readonly property bool accented: accentColor !== null && accentColor !== undefined
    readonly property color glow: accented ? accentColor : Theme.primary
    property real pulse: 0.4

    SequentialAnimation on pulse {
        loops: Animation.Infinite
        running: state.visible
        NumberAnimation { from: 0.4; to: 0.7; duration: 3000; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 0.7; to: 0.4; duration: 3000; easing.type: Easing.InOutQuad }
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            radius: 48
            color: Qt.rgba(state.glow.r, state.glow.g, state.glow.b, 0.12 * state.pulse)
            border.color: Qt.rgba(state.glow.r, state.glow.g, state.glow.b, 0.3 * state.pulse)
            border.width: 2
            Icon {
                anchors.centerIn: parent
                name: state.icon
                size: 44
                opacity: 0.5 + state.pulse / 2
                color: state.accented ? state.accentColor : Theme.textTertiary
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: state.title
            color: Theme.textPrimary
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: state.message
            color: Theme.textSecondary
            font.pixelSize: 14
        }
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: state.action
        }
    }
}
