import QtQuick
import Kestro

// The top row of the home page: the product name and the settings button.
Item {
    id: header

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property real buttonSize: tvLayout ? 52 : Window.width >= 600 ? 44 : 40

    implicitHeight: buttonSize + 16

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "Kestro"
        color: "white"
        font.pixelSize: header.tvLayout ? 30 : 24
        font.weight: Font.Bold
    }
    SettingsButton {
        objectName: "homeSettingsButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        size: header.buttonSize
    }
}
