import QtQuick
import Kestro

// The poster card of one media-server item: the poster at 2:3 with its markers, the title and
// the year-and-rating line under it. A tap or a short select opens the item (onSelect), a long
// press or select held 600 ms runs onLongPress when the caller connects it.
TVFocusable {
    id: card
    objectName: "mediaCard"

    // A card of the page's model: title, imageUrl, isPlayed, isFavorite, subtitle, progress.
    property var card: ({})
    property string badge
    // The card is lit: under the mouse, or focused on a TV device.
    readonly property bool highlighted: hover.hovered || showsRing
    readonly property bool pressedDown: point.active

    enableFocusEffect: false
    focusScale: 1
    implicitWidth: 140
    implicitHeight: 270
    transformOrigin: Item.Center
    scale: pressedDown ? 0.96 : highlighted ? 1.05 : 1.0
    Behavior on scale { NumberAnimation { duration: 260; easing.type: Easing.OutQuint } }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    PointHandler {
        id: point
    }

    Item {
        id: poster
        objectName: "mediaCardPoster"
        width: card.width
        height: Math.max(0, Math.min(width * 1.5, card.height - captions.height - 10))

        // The lit card's glow and drop shadow, faded in and out with it.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            anchors.topMargin: 8
            anchors.bottomMargin: -18
            radius: 14
            color: Qt.rgba(0, 0, 0, 0.55)
            opacity: card.highlighted ? 0.6 : 0
            Behavior on opacity { NumberAnimation { duration: 260; easing.type: Easing.OutQuint } }
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            radius: 14
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(1, 1, 1, 0.1)
            opacity: card.highlighted ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 260; easing.type: Easing.OutQuint } }
        }

        Rectangle {
            id: frame
            anchors.fill: parent
            radius: 12
            clip: true
            color: Qt.rgba(1, 1, 1, 0.04)

            ThumbnailImageModel {
                id: imageModel
                path: card.card.imageUrl || ""
                boxWidth: poster.width
                devicePixelRatio: Screen.devicePixelRatio
            }
            Image {
                id: image
                objectName: "mediaCardImage"
                anchors.fill: parent
                visible: status === Image.Ready
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                source: imageModel.network && poster.width > 0 ? imageModel.source : ""
                sourceSize.width: Theme.decodeWidthFor(poster.width, Screen.devicePixelRatio)
            }
            Item {
                objectName: "mediaCardPlaceholder"
                anchors.fill: parent
                visible: !image.source.toString() || image.status === Image.Error
                Icon {
                    anchors.centerIn: parent
                    name: "movie"
                    size: 40
                    color: Qt.rgba(1, 1, 1, 0.25)
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.1)
        }
        Rectangle {
            x: 6
            width: parent.width - 12
            height: 4
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.18) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            objectName: "mediaCardFocusRing"
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 3
            border.color: Qt.rgba(1, 1, 1, 0.92)
            visible: card.showsRing
        }
        Rectangle {
            objectName: "mediaCardWatched"
            visible: !!card.card.isPlayed
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            width: 8
            height: 8
            radius: 4
            color: Theme.accentGold
        }
        Rectangle {
            objectName: "mediaCardFavorite"
            visible: !!card.card.isFavorite
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 8
            width: 22
            height: 22
            radius: 11
            color: Qt.rgba(0, 0, 0, 0.35)
            Icon {
                anchors.centerIn: parent
                name: "favorite"
                size: 13
                color: Theme.favorite
            }
        }
        Rectangle {
            objectName: "mediaCardBadge"
            visible: card.badge.length > 0
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8
            width: Math.min(badgeText.implicitWidth + 12, parent.width - 16)
            height: badgeText.implicitHeight + 4
            radius: 4
            color: Qt.rgba(0, 0, 0, 0.62)
            Text {
                id: badgeText
                anchors.centerIn: parent
                width: parent.width - 12
                text: card.badge
                color: "white"
                font.pixelSize: 9
                font.weight: Font.DemiBold
                font.letterSpacing: 0.5
                elide: Text.ElideRight
            }
        }
        Item {
            objectName: "mediaCardProgress"
            visible: (card.card.progress || 0) > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(1, 1, 1, 0.2)
            }
            Rectangle {
                width: parent.width * Math.min(1, Math.max(0, card.card.progress || 0))
                height: parent.height
                color: Theme.accentGold
            }
        }
    }

    Column {
        id: captions
        anchors.top: poster.bottom
        anchors.topMargin: 10
        width: card.width
        spacing: 2
        Text {
            objectName: "mediaCardTitle"
            width: parent.width
            text: card.card.title || ""
            color: Qt.rgba(1, 1, 1, 0.92)
            font.pixelSize: 13
            font.weight: Font.Medium
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Text {
            objectName: "mediaCardSubtitle"
            width: parent.width
            text: card.card.subtitle || ""
            color: Theme.textTertiary
            font.pixelSize: 11
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
