import QtQuick
import QtQuick.Controls.Basic
import Kestro

// One download of a folder level: its tile, title, source line and status line, and at the
// right the control of its status: retry for a failed one, a More menu with Delete for a
// finished one, a passive sign otherwise. A finished row plays on a tap.
Item {
    id: row

    property string title
    property string status
    property string statusColor
    property string sourceIcon
    property string sourceLabel
    property string statusText
    property string barLabel
    property real progress
    property string speedText
    property string bytesText
    property bool playable
    // Whether the row's own tap area takes the focus (off when the page wraps the row).
    property bool focusable: true

    signal tapped()
    signal retryRequested()
    signal moreRequested()

    height: 86

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.surface
        border.width: 1
        border.color: row.status === "downloading" ? Theme.downloadColor("blue", 0.25) : Theme.white6
    }

    TVFocusable {
        id: tapArea
        objectName: "downloadTaskTap"
        anchors.fill: parent
        canRequestFocus: row.focusable
        focusScale: 1
        borderRadius: 14
        onSelect: if (row.playable) row.tapped()
        Item { width: tapArea.width; height: tapArea.height }
    }

    Rectangle {
        id: thumb
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 72
        height: 54
        radius: 10
        gradient: Gradient {
            GradientStop {
                position: 0
                color: row.status === "downloading" ? Theme.downloadColor("blue", 0.35)
                     : row.status === "completed" ? Theme.downloadColor("green", 0.3)
                     : Theme.downloadColor("slate", 0.3)
            }
            GradientStop {
                position: 1
                color: row.status === "downloading" ? Theme.downloadColor("violet", 0.35)
                     : row.status === "completed" ? Theme.downloadColor("green", 0.12)
                     : Theme.downloadColor("slate", 0.12)
            }
        }
        Icon { anchors.centerIn: parent; name: "movie"; size: 24; color: Theme.textSecondary }
        Rectangle {
            objectName: "downloadTaskPlayBadge"
            visible: row.status === "completed"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            width: 20
            height: 20
            radius: 10
            color: Theme.downloadColor("green")
            Icon { anchors.centerIn: parent; name: "play_arrow"; size: 14; color: Theme.white }
        }
    }

    Column {
        anchors.left: thumb.right
        anchors.leftMargin: 12
        anchors.right: control.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: "downloadTaskTitle"
            width: parent.width
            text: row.title
            color: Theme.textPrimary
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Row {
            spacing: 4
            Icon { name: row.sourceIcon; size: 12; color: Theme.textTertiary }
            Text {
                objectName: "downloadTaskSource"
                text: row.sourceLabel
                color: Theme.textTertiary
                font.pixelSize: 11
            }
        }
        DownloadProgressBar {
            objectName: "downloadTaskProgress"
            width: parent.width
            visible: row.status === "pending" || row.status === "downloading"
            status: row.status
            statusColor: row.statusColor
            progress: row.progress
            barLabel: row.barLabel
            speedText: row.speedText
            bytesText: row.bytesText
            barHeight: 5
        }
        Row {
            visible: !(row.status === "pending" || row.status === "downloading")
            spacing: 4
            readonly property color tint: Theme.downloadColor(
                row.status === "paused" ? "orange" : row.status === "completed" ? "green" : "red")
            Icon {
                name: row.status === "paused" ? "pause" : row.status === "completed" ? "check_circle" : "error"
                size: 13
                color: parent.tint
            }
            Text {
                objectName: "downloadTaskStatus"
                width: row.status === "failed" ? Math.min(implicitWidth, 120) : implicitWidth
                text: row.statusText
                color: parent.tint
                font.pixelSize: 11
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    Item {
        id: control
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        BusyIndicator {
            anchors.centerIn: parent
            width: 22
            height: 22
            visible: row.status === "pending" || row.status === "downloading"
            running: visible
        }
        Icon {
            anchors.centerIn: parent
            visible: row.status === "paused"
            name: "pause"
            size: 20
            color: Theme.downloadColor("orange")
        }
        TVFocusable {
            objectName: "downloadTaskRetry"
            anchors.fill: parent
            visible: row.status === "failed"
            canRequestFocus: visible
            focusScale: 1
            borderRadius: 20
            onSelect: row.retryRequested()
            Item {
                width: 40
                height: 40
                Icon { anchors.centerIn: parent; name: "refresh"; size: 22; color: Theme.downloadColor("blue") }
            }
        }
        TVFocusable {
            objectName: "downloadTaskMore"
            anchors.fill: parent
            visible: row.status === "completed"
            canRequestFocus: visible
            focusScale: 1
            borderRadius: 20
            Accessible.name: qsTrId("common.more")
            onSelect: row.moreRequested()
            Item {
                width: 40
                height: 40
                Icon { anchors.centerIn: parent; name: "more_vert"; size: 22; color: Theme.textSecondary }
            }
        }
    }
}
