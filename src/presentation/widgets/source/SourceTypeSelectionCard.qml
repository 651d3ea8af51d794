import QtQuick
import Kestro

// A card of the add-source grid: the type's brand gradient, its logo or icon, the title and a
// two-line description. It zooms to 1.03 while hovered.
BaseGradientCard {
    id: card

    // A type key: "smb", "emby", "jellyfin", "webdav", "m3u8", "local" or "playlist".
    property string sourceType
    property string title
    property string description
    readonly property var brand: SourceBrands.brand(sourceType)

    gradientStart: brand.start
    gradientEnd: brand.end
    hoverScale: 1.03

    Column {
        width: parent.width
        spacing: 0

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: card.sizes.iconSize
            height: card.sizes.iconSize

            Image {
                visible: card.brand.logo.length > 0
                anchors.fill: parent
                source: visible ? "qrc:/" + card.brand.logo : ""
                sourceSize: Qt.size(width, height)
                scale: card.isActive ? 1.1 : 1
                Behavior on scale { NumberAnimation { duration: 200 } }
            }
            GradientCardIcon {
                visible: card.brand.logo.length === 0
                icon: card.brand.icon
                size: card.sizes.iconSize
                glowColor: card.brand.end
                active: card.isActive
            }
        }
        Item { width: 1; height: card.sizes.iconSpacing }
        GradientCardTitle {
            width: parent.width
            text: card.title
            fontSize: card.sizes.titleFontSize
        }
        Item { width: 1; height: 4 }
        Text {
            objectName: "sourceTypeCardDescription"
            width: parent.width
            text: card.description
            color: Qt.rgba(1, 1, 1, 0.75)
            font.pixelSize: card.sizes.subtitleFontSize
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
