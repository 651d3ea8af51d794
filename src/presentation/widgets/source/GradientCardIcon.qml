import QtQuick
import Kestro

// A gradient card's icon: white at 90 % over a soft glow of `glowColor`, grown to 1.1 while the
// card is active.
Item {
    id: root

    property string icon
    property real size: 48
    property color glowColor: "black"
    property bool active: false

    implicitWidth: size
    implicitHeight: size
    scale: active ? 1.1 : 1
    Behavior on scale { NumberAnimation { duration: 200 } }

    Icon {
        // The glow, 4 below.
        y: 4
        name: root.icon
        size: root.size
        color: Qt.rgba(root.glowColor.r, root.glowColor.g, root.glowColor.b, 0.5)
    }
    Icon {
        name: root.icon
        size: root.size
        color: Qt.rgba(1, 1, 1, 0.9)
    }
}
