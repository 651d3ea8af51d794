import QtQuick
import QtQuick.Controls
import Kestro

// The full-width accent button of the media-server forms (Connect, Login): white content, a
// white spinner while loading, a white border 3 wide and a glow while focused. Disabled, it
// takes neither keys nor taps.
MediaServerFormStop {
    id: button

    property string label
    property string icon
    property bool loading: false
    property color accentColor: Theme.primary

    implicitHeight: 52
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: -5
        radius: 17
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.3)
        border.width: 5
        visible: button.isFocused
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.enabled ? button.accentColor
                              : Qt.rgba(button.accentColor.r, button.accentColor.g, button.accentColor.b, 0.5)
        border.color: "white"
        border.width: button.isFocused ? 3 : 0
    }

    Row {
        anchors.centerIn: parent
        spacing: 8
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.loading
            running: button.loading
            width: 18
            height: 18
            palette.dark: "white"
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.loading
            name: button.icon
            size: 20
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
    }
}
