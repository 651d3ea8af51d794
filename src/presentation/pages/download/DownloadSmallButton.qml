import QtQuick
import Kestro

// A folder control: 32 by 32, its own focus stop acting on a select release or a tap; on a
// TV the focused button grows a little and shows a ring in its own colour.
DownloadControlButton {
    id: button

    property string icon
    // A downloads colour name (Theme.downloadColor).
    property string tint

    width: 32
    height: 32
    scale: isTV && isFocused ? 1.05 : 1

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.downloadColor(button.tint, button.isFocused ? 0.2 : 0.12)
        border.width: button.isTV && button.isFocused ? 2 : 0
        border.color: Theme.downloadColor(button.tint)
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: 18
        color: Theme.downloadColor(button.tint)
    }
}
