import QtQuick
import Kestro

// The pill on a source's home card when its saved secret cannot be used. It is a label, never a
// focus stop.
Rectangle {
    id: badge

    property string text
    property real fontSize: 12

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.55)
    border.width: 1
    border.color: Qt.rgba(0.96, 0.62, 0.04, 0.7)
    activeFocusOnTab: false

    Row {
        id: row
        anchors.centerIn: parent
        width: Math.min(implicitWidth, badge.width - 16)
        spacing: 4

        Icon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            name: "key_off"
            size: badge.fontSize + 2
            color: Theme.credentialWarning
        }
        Text {
            objectName: "credentialBadgeText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, row.width - icon.width - row.spacing)
            text: badge.text
            color: "white"
            font.pixelSize: badge.fontSize
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.max(8, badge.fontSize - 3)
        }
    }
}
