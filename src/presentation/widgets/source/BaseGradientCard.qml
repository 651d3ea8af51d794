import QtQuick
import Kestro

// The focusable gradient card: the brand's diagonal gradient, a sheen, a border and shadow that
// tell when it is active, and a zoom on focus. `content` is laid inside the padding and scaled
// down, never up, to fit. onTap runs on a click or the release of a select press made on it;
// onLongPress after a 600 ms hold when handled. In sort mode it runs neither.
BaseGradientCardItem {
    id: card

    property color gradientStart: SourceBrands.brand("smb").start
    property color gradientEnd: SourceBrands.brand("smb").end
    // The zoom while hovered; focused, the card grows to `focusScale`.
    property real hoverScale: 1.02
    property real focusScale: 1.05
    readonly property var sizes: SourceBrands.cardSizes(Window.width, Window.height)
    default property alias content: inner.data

    scale: hovered ? hoverScale : isFocused ? focusScale : 1
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }

    Rectangle {
        // The shadow, 8 below, stronger while active.
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        anchors.leftMargin: card.isActive ? -3 : 0
        anchors.rightMargin: card.isActive ? -3 : 0
        radius: card.sizes.borderRadius
        color: Qt.rgba(card.gradientEnd.r, card.gradientEnd.g, card.gradientEnd.b, card.isActive ? 0.5 : 0.3)
        opacity: 0.6
    }
    Rectangle {
        id: box
        objectName: "gradientCardBox"
        anchors.fill: parent
        radius: card.sizes.borderRadius
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: card.gradientStart }
            GradientStop { position: 1; color: card.gradientEnd }
        }

        Rectangle {
            // The sheen.
            anchors.fill: parent
            radius: parent.radius
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.12) }
                GradientStop { position: 0.4; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.15) }
            }
        }
        Item {
            id: frame
            anchors.fill: parent
            anchors.margins: card.sizes.contentPadding

            Item {
                id: inner
                readonly property real fit: Math.min(1, frame.height / Math.max(1, childrenRect.height))
                width: frame.width
                height: childrenRect.height
                anchors.centerIn: parent
                scale: fit
            }
        }
        Rectangle {
            visible: card.isInSortMode
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.5)
            Icon {
                anchors.centerIn: parent
                name: "drag_handle"
                size: 32
                color: "white"
            }
        }
    }
    Rectangle {
        objectName: "gradientCardBorder"
        anchors.fill: parent
        radius: card.sizes.borderRadius
        color: "transparent"
        border.width: card.isActive ? card.sizes.activeBorderWidth : 1
        border.color: card.isActive ? Qt.rgba(1, 1, 1, 0.9) : Qt.rgba(1, 1, 1, 0.15)
    }
}
