import QtQuick
import QtQuick.Controls.Basic
import Kestro

// A media list that is still loading: a centred spinner.
Item {
    BusyIndicator {
        anchors.centerIn: parent
        running: parent.visible
    }
}
