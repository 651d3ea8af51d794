import QtQuick
import Kestro

// The picture and texts of one hero spotlight, filling its box: the entry's still (blurred
// behind, sharp above) or the gradient background, the shades, and along the bottom the
// badge, title, context line and progress row beside the round play button.
Item {
    id: banner

    required property HeroSpotlightModel spot
    // The play button's tap.
    signal playPressed()

    readonly property real inset: spot.tvLayout ? 40 : (spot.wide ? 28 : 18)
    readonly property real titleSize: spot.tvLayout ? 34 : (spot.wide ? 28 : 22)
    readonly property real lineSize: spot.tvLayout ? 18 : (spot.wide ? 16 : 14)
    readonly property real playSize: spot.tvLayout ? 72 : (spot.wide ? 60 : 48)

    clip: true

    HeroGradientBackground {
        objectName: "heroGradient"
        anchors.fill: parent
        visible: banner.spot.image === ""
    }
    BlurredImage {
        objectName: "heroBlur"
        anchors.fill: parent
        visible: banner.spot.image !== ""
        path: banner.spot.image
        sigma: banner.spot.blurSigma
    }
    ThumbnailImage {
        objectName: "heroStill"
        anchors.fill: parent
        visible: banner.spot.image !== "" && !showsPlaceholder
        path: banner.spot.image
    }

    // Darker towards the bottom and the left, where the texts are.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.05) }
            GradientStop { position: 0.55; color: Qt.rgba(0, 0, 0, 0.25) }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.8) }
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.55) }
            GradientStop { position: 0.6; color: Qt.rgba(0, 0, 0, 0) }
        }
    }

    Item {
        anchors.fill: parent
        anchors.margins: banner.inset

        Column {
            id: texts
            anchors.left: parent.left
            anchors.right: play.left
            anchors.rightMargin: banner.inset / 2
            anchors.bottom: parent.bottom
            spacing: 8

            Rectangle {
                objectName: "heroBadge"
                width: badgeText.implicitWidth + 14
                height: badgeText.implicitHeight + 6
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.6)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: banner.spot.badge
                    color: Theme.secondary
                    font.pixelSize: banner.lineSize - 4
                    font.weight: Font.Bold
                    font.letterSpacing: 1.2
                }
            }
            Text {
                objectName: "heroTitle"
                width: parent.width
                text: banner.spot.title
                color: Theme.white
                font.pixelSize: banner.titleSize
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "heroContextLine"
                width: parent.width
                visible: banner.spot.showsContextLine
                text: banner.spot.contextLine
                color: Theme.white92
                font.pixelSize: banner.lineSize
                elide: Text.ElideRight
            }
            Row {
                objectName: "heroProgressRow"
                visible: banner.spot.showsProgress
                spacing: 12
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(240, texts.width * 0.5)
                    height: 4
                    radius: 2
                    color: Qt.rgba(1, 1, 1, 0.25)
                    Rectangle {
                        objectName: "heroProgressFill"
                        width: parent.width * banner.spot.progress
                        height: parent.height
                        radius: 2
                        color: Theme.primary
                    }
                }
                Text {
                    text: banner.spot.remainingText
                    color: Theme.white92
                    font.pixelSize: banner.lineSize - 2
                }
            }
        }

        HeroPlayButton {
            id: play
            objectName: "heroPlayButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: banner.playSize
            height: banner.playSize
            onPressed: banner.playPressed()
        }
    }
}
