import QtQuick
import Kestro

// The "Playback Info" panel: a title and the model's rows in columns. It takes no pointer
// input or focus; its model polls while it exists.
Item {
    id: overlay
    objectName: "playbackStatsOverlay"

    property alias controller: stats.controller
    property alias frameTiming: stats.frameTiming
    property alias model: stats

    x: 12
    y: 100
    width: panel.width
    height: panel.height
    enabled: false

    PlaybackStatsOverlayModel {
        id: stats
        window: Qt.size(overlay.parent ? overlay.parent.width : 0,
                        overlay.parent ? overlay.parent.height : 0)
        devicePixelRatio: overlay.Screen.devicePixelRatio
        Component.onCompleted: start()
    }

    Rectangle {
        id: panel
        width: content.implicitWidth + 24
        height: content.implicitHeight + 20
        color: Qt.rgba(0, 0, 0, 0.6)
        radius: 6
        layer.enabled: true

        Column {
            id: content
            x: 12
            y: 10
            Text {
                height: 20
                verticalAlignment: Text.AlignVCenter
                text: stats.title
                color: Theme.playerAccent
                font.pixelSize: 11
                font.bold: true
            }
            Row {
                spacing: 16
                Repeater {
                    model: stats.columns
                    Column {
                        required property var modelData
                        Repeater {
                            model: parent.modelData
                            Row {
                                required property var modelData
                                height: Math.max(16, value.implicitHeight)
                                Text {
                                    width: 84
                                    text: parent.modelData.label
                                    color: Qt.rgba(1, 1, 1, 0.6)
                                    font.pixelSize: 11
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Text {
                                    id: value
                                    width: Math.min(implicitWidth, stats.columnWidth - 84)
                                    text: parent.modelData.value
                                    color: parent.modelData.style === "warn" ? Theme.playerWarning
                                         : parent.modelData.style === "dim" ? Qt.rgba(1, 1, 1, 0.38)
                                         : "white"
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    // Digits of one width, so values do not jitter between polls.
                                    font.family: "monospace"
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 4
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
