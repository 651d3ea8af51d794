import QtQuick
import Kestro

// One card of the home grid: a source (its logo or icon, name and address), a playlist or a
// shortcut (icon, title and count), on the card's own gradient.
BaseGradientCard {
    id: card

    property string icon
    property string logo
    property string title
    property string subtitle

    Column {
        width: parent.width
        spacing: 0

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: card.sizes.iconSize
            height: card.sizes.iconSize

            Image {
                visible: card.logo.length > 0
                anchors.fill: parent
                source: visible ? "qrc:/" + card.logo : ""
                sourceSize: Qt.size(width, height)
                scale: card.isActive ? 1.1 : 1
                Behavior on scale { NumberAnimation { duration: 200 } }
            }
            GradientCardIcon {
                visible: card.logo.length === 0
                icon: card.icon
                size: card.sizes.iconSize
                glowColor: card.gradientEnd
                active: card.isActive
            }
        }
        Item { width: 1; height: card.sizes.iconSpacing }
        GradientCardTitle {
            width: parent.width
            text: card.title
            fontSize: card.sizes.titleFontSize
        }
        Item { width: 1; height: 4; visible: card.subtitle.length > 0 }
        Text {
            objectName: "libraryCardSubtitle"
            visible: card.subtitle.length > 0
            width: parent.width
            text: card.subtitle
            color: Qt.rgba(1, 1, 1, 0.75)
            font.pixelSize: card.sizes.subtitleFontSize
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
