import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The stand-alone view start-up shows while the library cannot be opened: the dark theme
// around the storage-failure page, whose buttons the arrows move between.
TVFocusManagerScope {
    id: root
    property QtObject viewModel

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    StorageFailurePage {
        anchors.fill: parent
        viewModel: root.viewModel
        focus: true
    }
}
