import QtQuick
import Kestro

// A short status line of the landscape detail page on a dark pill.
Rectangle {
    id: pill

    property string text

    implicitWidth: label.implicitWidth + 36
    implicitHeight: label.implicitHeight + 20
    radius: 22
    color: Qt.rgba(0, 0, 0, 0.72)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0x14 / 255)

    Text {
        id: label
        objectName: "landscapeStatusText"
        anchors.centerIn: parent
        text: pill.text
        color: Theme.textStrong
        font.pixelSize: 14
        font.weight: Font.DemiBold
        font.letterSpacing: 0.3
    }
}
