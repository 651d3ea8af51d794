import QtQuick
import Kestro

// The green dot of a discovered server, with a soft glow.
Item {
    id: dot

    property real diameter: 8

    implicitWidth: diameter
    implicitHeight: diameter

    Rectangle {
        anchors.centerIn: parent
        width: dot.diameter + 4
        height: width
        radius: width / 2
        color: Qt.rgba(0.133, 0.773, 0.369, 0.5)
        opacity: 0.6
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.statusPositive
    }
}
