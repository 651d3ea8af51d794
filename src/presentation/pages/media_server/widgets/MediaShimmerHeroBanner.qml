import QtQuick
import Kestro

// The hero's loading placeholder: a card-coloured box fading into the page, with the badge,
// title, meta line and two buttons as shimmering bars.
Item {
    id: root
    objectName: "mediaShimmerHeroBanner"
    height: Window.height * 0.42

    ShimmerEffect {
        anchors.fill: parent
        radius: 0
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.7; color: Qt.rgba(Theme.scaffoldBackground.r, Theme.scaffoldBackground.g, Theme.scaffoldBackground.b, 0.5) }
            GradientStop { position: 1; color: Theme.scaffoldBackground }
        }
    }
    Column {
        x: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        spacing: 0
        ShimmerEffect { width: 50; height: 20 }
        Item { width: 1; height: 12 }
        ShimmerEffect { width: 200; height: 32 }
        Item { width: 1; height: 8 }
        ShimmerEffect { width: 150; height: 16 }
        Item { width: 1; height: 16 }
        Row {
            spacing: 12
            ShimmerEffect { width: 100; height: 40; radius: 20 }
            ShimmerEffect { width: 80; height: 40; radius: 20 }
        }
    }
}
