import QtQuick
import Kestro

// What the window shows when libmpv cannot be used: Kestro cannot play anything, says why,
// and ends when the window is closed.
Item {
    id: root
    property string message

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Text {
        objectName: "engineMissingMessage"
        anchors.centerIn: parent
        width: Math.min(560, root.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.message
        color: Theme.textPrimary
        font.pixelSize: 16
        lineHeight: 1.3
    }
}
