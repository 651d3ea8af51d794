import QtQuick
import Kestro

// A server that LAN discovery found: its brand's icon tile, name with a green dot, address and
// product. Unlike the type cards it acts on the key-down of select (onPressed), and a click.
DialogActionButtonItem {
    id: card

    property string host
    property int port
    // "smb", "emby" or "jellyfin".
    property string serverType: "smb"
    property string name
    // The product name; empty for SMB.
    property string serverInfo

    readonly property var brand: SourceBrands.brand(serverType)
    readonly property bool active: isFocused || hovered
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wide: !tvLayout && Window.width >= 600
    function size(tv, wideSize, narrow) { return tvLayout ? tv : wide ? wideSize : narrow }
    readonly property real inner: size(20, 16, 14)
    readonly property real tile: size(64, 56, 48)

    implicitHeight: Math.max(tile, texts.implicitHeight) + 2 * inner
    scale: hovered ? 1.02 : isFocused ? 1.03 : 1
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }

    Rectangle {
        anchors.fill: parent
        radius: card.size(18, 16, 14)
        color: Theme.surface
        border.width: card.active ? 2 : 1
        border.color: card.active ? Qt.rgba(card.brand.start.r, card.brand.start.g, card.brand.start.b, 0.6)
                                  : Qt.rgba(1, 1, 1, 0.1)
        clip: true

        Rectangle {
            // The brand's glow from the left edge.
            anchors.fill: parent
            radius: parent.radius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: Qt.rgba(card.brand.start.r, card.brand.start.g, card.brand.start.b, 0.2)
                }
                GradientStop { position: 0.6; color: "transparent" }
            }
        }
    }

    Rectangle {
        id: iconTile
        objectName: "serverCardTile"
        x: card.inner
        anchors.verticalCenter: parent.verticalCenter
        width: card.tile
        height: card.tile
        radius: 0.22 * card.tile
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: card.brand.start }
            GradientStop { position: 1; color: card.brand.end }
        }

        Image {
            visible: card.brand.logo.length > 0
            anchors.centerIn: parent
            width: card.size(36, 32, 28)
            height: width
            source: visible ? "qrc:/" + card.brand.logo : ""
            sourceSize: Qt.size(width, height)
        }
        Icon {
            objectName: "serverCardIcon"
            visible: card.brand.logo.length === 0
            anchors.centerIn: parent
            name: card.brand.icon
            size: card.size(36, 32, 28)
            color: Qt.rgba(1, 1, 1, 0.95)
        }
    }

    Column {
        id: texts
        x: iconTile.x + iconTile.width + card.size(20, 16, 16)
        anchors.verticalCenter: parent.verticalCenter
        width: chevron.x - x - 8

        Row {
            width: parent.width
            spacing: 8
            Text {
                objectName: "serverCardName"
                width: Math.min(implicitWidth, parent.width - 8 - dot.width)
                text: card.name
                color: Theme.textPrimary
                font.pixelSize: card.size(16, 15, 14)
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            StatusIndicator {
                id: dot
                anchors.verticalCenter: parent.verticalCenter
                diameter: card.size(10, 8, 8)
            }
        }
        Item { width: 1; height: 4 }
        Text {
            objectName: "serverCardAddress"
            text: card.host + ":" + card.port
            color: Theme.textTertiary
            font.pixelSize: card.size(13, 12, 11)
        }
        Item { width: 1; height: 2; visible: info.visible }
        Text {
            id: info
            objectName: "serverCardInfo"
            visible: card.serverInfo.length > 0
            width: parent.width
            text: card.serverInfo
            color: Theme.textMuted
            font.pixelSize: card.size(12, 11, 10)
            elide: Text.ElideRight
        }
    }

    Icon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: card.inner
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_right"
        size: card.size(28, 24, 24)
        color: card.active ? card.brand.start : Theme.iconInactive
    }
}
