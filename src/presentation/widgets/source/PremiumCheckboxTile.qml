import QtQuick
import Kestro

// A yes/no option with a subtitle. A click or a select release asks for the flipped value
// (onToggled); the form passes `value` back.
FormPressItem {
    id: tile

    property bool value: false
    property string title
    property string subtitle

    signal toggled(bool value)

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wide: !tvLayout && Window.width >= 600
    readonly property real horizontalPadding: tvLayout ? 16 : 12
    readonly property real verticalPadding: tvLayout ? 14 : 12

    implicitWidth: row.implicitWidth + 2 * horizontalPadding
    implicitHeight: row.implicitHeight + 2 * verticalPadding
    onActivated: toggled(!value)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: tile.value ? Qt.rgba(0.231, 0.510, 0.965, 0.08) : "transparent"
        border.width: 1
        border.color: tile.value ? Qt.rgba(0.231, 0.510, 0.965, 0.3) : FormKit.borderSubtle
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    Row {
        id: row
        x: tile.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        width: tile.width - 2 * tile.horizontalPadding
        spacing: 16

        Rectangle {
            objectName: "checkboxTileBox"
            anchors.verticalCenter: parent.verticalCenter
            width: tile.tvLayout ? 24 : 22
            height: width
            radius: 6
            border.width: 2
            border.color: tile.value ? Theme.primary : Theme.textTertiary
            color: tile.value ? Theme.primary : "transparent"
            Behavior on color { ColorAnimation { duration: 200 } }

            Icon {
                anchors.centerIn: parent
                visible: tile.value
                name: "check"
                size: 16
                color: "white"
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 16 - (tile.tvLayout ? 24 : 22)
            spacing: 2

            Text {
                width: parent.width
                text: tile.title
                color: Theme.textPrimary
                font.pixelSize: tile.tvLayout ? 15 : tile.wide ? 14 : 13
                font.weight: Font.Medium
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                text: tile.subtitle
                color: Theme.textTertiary
                font.pixelSize: tile.tvLayout ? 13 : tile.wide ? 12 : 11
                wrapMode: Text.Wrap
            }
        }
    }

    TVFocusRing {
        anchors.fill: parent
        focused: tile.showsRing
        borderRadius: 12
    }
}
