import QtQuick
import Kestro

// The outcome of a connection test, a failed folder pick or a failed save: green with a check
// on success, red with an error mark otherwise.
Rectangle {
    id: card

    property bool success: false
    property string message

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wide: !tvLayout && Window.width >= 600
    readonly property color tint: success ? Theme.success : Theme.error
    readonly property real padding: tvLayout ? 20 : 16

    implicitWidth: row.implicitWidth + 2 * padding
    implicitHeight: row.implicitHeight + 2 * padding
    radius: 12
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.1)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.3)

    Row {
        id: row
        x: card.padding
        anchors.verticalCenter: parent.verticalCenter
        width: card.width - 2 * card.padding
        spacing: 16

        Rectangle {
            id: disc
            anchors.verticalCenter: parent.verticalCenter
            width: card.tvLayout ? 48 : 40
            height: width
            radius: width / 2
            color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.2)

            Icon {
                anchors.centerIn: parent
                name: card.success ? "check_circle" : "error_outline"
                size: card.tvLayout ? 28 : card.wide ? 26 : 24
                color: card.tint
            }
        }
        Text {
            objectName: "testResultMessage"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 16 - disc.width
            text: card.message
            color: card.tint
            font.pixelSize: card.tvLayout ? 16 : card.wide ? 15 : 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
    }
}
