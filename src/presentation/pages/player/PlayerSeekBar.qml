import QtQuick
import Kestro

// The played and buffered parts of the media over a thin track, with the thumb at the played
// end. A press or a drag seeks to the touched point; `interaction` comes first.
Item {
    id: bar

    property real progress: 0
    property real buffered: 0
    signal seekRequested(real x, real width)
    signal interaction()

    readonly property real played: Math.max(0, Math.min(1, progress))
    readonly property real loaded: Math.max(0, Math.min(1, buffered))

    implicitHeight: 24

    Rectangle {
        width: parent.width
        height: 4
        radius: 2
        anchors.verticalCenter: parent.verticalCenter
        color: Qt.rgba(1, 1, 1, 0.24)
    }
    Rectangle {
        width: parent.width * bar.loaded
        height: 4
        radius: 2
        anchors.verticalCenter: parent.verticalCenter
        color: Qt.rgba(1, 1, 1, 0.45)
    }
    Rectangle {
        objectName: "seekBarPlayed"
        width: parent.width * bar.played
        height: 4
        radius: 2
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
    }
    Rectangle {
        x: parent.width * bar.played - 6
        width: 12
        height: 12
        radius: 6
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
    }
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => {
            bar.interaction()
            bar.seekRequested(mouse.x, width)
        }
        onPositionChanged: (mouse) => {
            if (pressed)
                bar.seekRequested(mouse.x, width)
        }
    }
}
