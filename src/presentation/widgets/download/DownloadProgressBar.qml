import QtQuick
import Kestro

// The progress line of a waiting or running download: the bar (moving without a value while
// it waits), the live speed at its right, the status label and the byte counts below. The bar
// and the counts are the stored record's; only the speed is live.
Column {
    id: bar

    property string status
    property string statusColor: "barGrey"
    property real progress
    property string barLabel
    property string speedText
    property string bytesText
    property real barHeight: 5

    spacing: 4

    Row {
        width: bar.width
        spacing: 8
        Rectangle {
            id: track
            objectName: "downloadProgressTrack"
            width: parent.width - (speed.visible ? speed.width + parent.spacing : 0)
            anchors.verticalCenter: parent.verticalCenter
            height: bar.barHeight
            radius: bar.barHeight / 2
            clip: true
            color: Theme.downloadColor(bar.statusColor, 0.2)
            Rectangle {
                objectName: "downloadProgressFill"
                visible: bar.status !== "pending"
                width: track.width * Math.max(0, Math.min(1, bar.progress))
                height: parent.height
                radius: parent.radius
                color: Theme.downloadColor(bar.statusColor)
            }
            // Indeterminate while the download waits.
            Rectangle {
                id: runner
                objectName: "downloadProgressIndeterminate"
                visible: bar.status === "pending"
                width: track.width / 3
                height: parent.height
                radius: parent.radius
                color: Theme.downloadColor(bar.statusColor)
                NumberAnimation on x {
                    running: runner.visible
                    from: -runner.width
                    to: track.width
                    duration: 1200
                    loops: Animation.Infinite
                }
            }
        }
        Text {
            id: speed
            objectName: "downloadProgressSpeed"
            visible: bar.status === "downloading" && bar.speedText.length > 0
            text: bar.speedText
            color: Theme.downloadColor(bar.statusColor)
            font.pixelSize: 11
        }
    }
    Item {
        width: bar.width
        height: label.height
        Text {
            id: label
            objectName: "downloadProgressLabel"
            width: parent.width - bytes.width - 8
            text: bar.barLabel
            color: Theme.textTertiary
            font.pixelSize: 11
            elide: Text.ElideRight
        }
        Text {
            id: bytes
            objectName: "downloadProgressBytes"
            anchors.right: parent.right
            visible: bar.bytesText.length > 0
            text: bar.bytesText
            color: Theme.textTertiary
            font.pixelSize: 11
        }
    }
}
