import QtQuick
import Kestro

// The close mark at the top right of a settings dialog's heading.
TVFocusable {
    width: 40
    height: 40
    borderRadius: 10
    focusScale: 1
    Accessible.name: qsTrId("common.close")
    Icon {
        anchors.centerIn: parent
        name: "close"
        color: Theme.textPrimary
    }
}
