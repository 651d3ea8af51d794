import QtQuick
import Kestro

// A list row that is one focus stop: `leading` (or else the `icon` of that name), a title with
// an optional subtitle, and `trailing`. It acts on a tap or a select release (onTap), and on a long press or a select
// held 600 ms (onLongPress).
FocusableListTileItem {
    id: tile

    property string title
    property string subtitle
    property string icon
    property color iconColor: Theme.iconTheme.color
    property Component leading: null
    property Component trailing: null
    property color titleColor: Theme.textPrimary
    property bool titleBold: false
    property color subtitleColor: Theme.textSecondary
    property real contentPadding: 16

    focusColor: Theme.primary
    implicitWidth: 320
    implicitHeight: subtitle.length > 0 ? 64 : 52
    opacity: enabled ? 1 : 0.45

    Loader {
        id: leadingView
        anchors.left: parent.left
        anchors.leftMargin: tile.contentPadding
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: tile.leading ? tile.leading : tile.icon.length > 0 ? iconView : null
    }

    Component {
        id: iconView
        Icon {
            name: tile.icon
            color: tile.iconColor
        }
    }

    Column {
        anchors.left: leadingView.item ? leadingView.right : parent.left
        anchors.leftMargin: leadingView.item ? 16 : tile.contentPadding
        anchors.right: trailingView.item ? trailingView.left : parent.right
        anchors.rightMargin: trailingView.item ? 16 : tile.contentPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            elide: Text.ElideRight
            text: tile.title
            color: tile.titleColor
            font.pixelSize: 16
            font.bold: tile.titleBold
        }
        Text {
            width: parent.width
            visible: tile.subtitle.length > 0
            elide: Text.ElideRight
            text: tile.subtitle
            color: tile.subtitleColor
            font.pixelSize: 13
        }
    }

    Loader {
        id: trailingView
        anchors.right: parent.right
        anchors.rightMargin: tile.contentPadding
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: tile.trailing
    }
}
