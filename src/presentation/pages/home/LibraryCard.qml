import QtQuick
import Kestro

// One card of the home grid: a source (its logo or icon, name, and its address, the freshness
// of its playlist or a badge about its saved credentials), a playlist or a shortcut (icon,
// title and count), on the card's own gradient.
BaseGradientCard {
    id: card

    // "source", "playlist" or "quickAccess".
    property string kind
    property string icon
    property string logo
    property string title
    property string subtitle
    property string badge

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
        // A credential problem takes the subtitle's place.
        Item { width: 1; height: 6; visible: card.badge.length > 0 }
        CredentialBadge {
            objectName: "libraryCardBadge"
            visible: card.badge.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            text: card.badge
            fontSize: card.sizes.subtitleFontSize
        }
        Item { width: 1; height: 4; visible: card.badge.length === 0 && card.subtitle.length > 0 }
        GradientCardSubtitle {
            objectName: "libraryCardSubtitle"
            visible: card.badge.length === 0 && card.subtitle.length > 0
            width: parent.width
            text: card.subtitle
            fontSize: card.sizes.subtitleFontSize
        }
    }

    // A playlist chosen in sort mode but not focused keeps a blue outline.
    Rectangle {
        parent: card
        anchors.fill: parent
        z: 2
        visible: card.kind === "playlist" && card.isSelected && !card.isFocused
        radius: card.sizes.borderRadius
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
    }
}
