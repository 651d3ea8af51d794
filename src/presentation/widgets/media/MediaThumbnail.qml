import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The fixed-size thumbnail of a media card: the freshest stored still of the media reference
// (or the caller's reference), a shade, a veil with a spinner while a still is being made, the
// watched fraction along the bottom, the duration badge and a play glyph.
Item {
    id: mediaThumbnail

    property string thumbnailUrl
    property string mediaRefId
    property real borderRadius: 12
    // Negative: no progress bar.
    property real progress: -1
    property string durationText
    property var glowColor: null
    property var progressColor: null
    property var progressEndColor: null
    property bool showPlayButton: false
    property real playButtonSize: 32

    readonly property real progressFraction: Math.max(0, Math.min(1, progress))
    readonly property color barStart: progressColor !== null && progressColor !== undefined
                                      ? progressColor : Theme.primary

    implicitWidth: 130
    implicitHeight: 76

    MediaThumbnailModel {
        id: model
        mediaRefId: mediaThumbnail.mediaRefId
        thumbnailUrl: mediaThumbnail.thumbnailUrl
    }

    MediaSurface {
        anchors.fill: parent
        decoration: MediaDecorations.thumbnailDecoration(mediaThumbnail.glowColor)
    }

    Item {
        id: layers
        anchors.fill: parent
        clip: true

        ThumbnailImage {
            objectName: "mediaThumbnailImage"
            anchors.fill: parent
            path: model.reference
        }
        Rectangle {
            id: shade
            anchors.fill: parent
            readonly property var overlay: MediaDecorations.thumbnailGradientOverlay()
            gradient: Gradient {
                GradientStop { position: 0.0; color: shade.overlay.top }
                GradientStop { position: 1.0; color: shade.overlay.bottom }
            }
        }
        Rectangle {
            objectName: "generatingVeil"
            anchors.fill: parent
            visible: model.generating
            color: Qt.rgba(0, 0, 0, 0.55)
            BusyIndicator {
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height) * 0.4
                height: width
                running: parent.visible
            }
        }
        Item {
            objectName: "progressBar"
            visible: mediaThumbnail.progress > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 3
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(1, 1, 1, 0.2)
            }
            Rectangle {
                objectName: "progressFill"
                width: parent.width * mediaThumbnail.progressFraction
                height: parent.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: mediaThumbnail.barStart }
                    GradientStop {
                        position: 1.0
                        color: mediaThumbnail.progressEndColor !== null
                               && mediaThumbnail.progressEndColor !== undefined
                               ? mediaThumbnail.progressEndColor : mediaThumbnail.barStart
                    }
                }
            }
        }
        Item {
            objectName: "durationBadge"
            visible: mediaThumbnail.durationText.length > 0
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 6
            width: durationLabel.implicitWidth + 8
            height: durationLabel.implicitHeight + 4
            MediaSurface {
                anchors.fill: parent
                decoration: MediaDecorations.badgeDecoration()
            }
            Text {
                id: durationLabel
                anchors.centerIn: parent
                text: mediaThumbnail.durationText
                color: Theme.white
                font.pixelSize: 10
                font.weight: Font.DemiBold
            }
        }
        Rectangle {
            objectName: "playButton"
            visible: mediaThumbnail.showPlayButton
            anchors.centerIn: parent
            width: mediaThumbnail.playButtonSize
            height: width
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.55)
            PlayGlyph {
                anchors.centerIn: parent
                width: parent.width * 0.45
                height: width
                color: Theme.white
            }
        }
    }
}
