import QtQuick
import QtQuick.Controls.Basic
import Kestro

// One download group on the downloads page: its type tile, name and summary, the aggregated
// progress line with the counts by kind, and a pause-all or resume-all control while items run,
// wait or are paused. A tap or a short select press opens the group; a select key held 600 ms
// or longer (or a pointer long press) opens its options, on release.
TVFocusable {
    id: card

    property string folderName
    property string typeIcon
    property string typeTint
    property string summary
    property real average
    property string percentText
    property string lineColor: "blue"
    property bool allCompleted
    property int activeCount
    property int pausedCount
    property int failedCount
    property bool anyActive
    // "" (none), "busy", "pause" or "resume".
    property string control

    signal opened()
    signal optionsRequested()
    signal pauseAllRequested()
    signal resumeAllRequested()

    focusScale: 1
    borderRadius: 16
    borderWidth: 2
    focusColor: Theme.primary
    onSelect: card.opened()
    onLongPress: card.optionsRequested()

    Rectangle {
        width: card.width
        height: 96
        radius: 16
        color: Theme.surface
        border.width: 1
        border.color: card.anyActive ? Theme.downloadColor("blue", 0.3) : Theme.white6

        Rectangle {
            id: tile
            objectName: "downloadGroupTypeTile"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 52
            height: 52
            radius: 12
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.downloadColor(card.typeTint, 0.25) }
                GradientStop { position: 1; color: Theme.downloadColor(card.typeTint, 0.08) }
            }
            Icon {
                anchors.centerIn: parent
                name: card.typeIcon
                size: 26
                color: Theme.downloadColor(card.typeTint)
            }
        }

        Column {
            anchors.left: tile.right
            anchors.leftMargin: 14
            anchors.right: controlBox.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "downloadGroupName"
                width: parent.width
                text: card.folderName
                color: Theme.textPrimary
                font.pixelSize: 15
                font.weight: Font.DemiBold
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Text {
                objectName: "downloadGroupSummary"
                width: parent.width
                text: card.summary
                color: Theme.textTertiary
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Rectangle {
                width: parent.width
                height: 4
                radius: 2
                color: Theme.downloadColor(card.lineColor, 0.15)
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, card.average))
                    height: parent.height
                    radius: 2
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop {
                            position: 0
                            color: card.allCompleted ? Theme.downloadColor("green") : Theme.downloadColor("blue")
                        }
                        GradientStop {
                            position: 1
                            color: card.allCompleted ? Theme.downloadColor("green") : Theme.downloadColor("violet")
                        }
                    }
                }
            }
            Row {
                spacing: 8
                Text {
                    objectName: "downloadGroupPercent"
                    text: card.percentText
                    color: Theme.downloadColor(card.lineColor)
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
                Repeater {
                    model: [
                        { count: card.activeCount, color: "blue" },
                        { count: card.pausedCount, color: "orange" },
                        { count: card.failedCount, color: "red" }
                    ]
                    delegate: Row {
                        required property var modelData
                        visible: modelData.count > 0
                        spacing: 3
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 5
                            height: 5
                            radius: 2.5
                            color: Theme.downloadColor(modelData.color)
                        }
                        Text {
                            text: modelData.count
                            color: Theme.downloadColor(modelData.color)
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }

        Item {
            id: controlBox
            anchors.right: chevron.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: card.control === "" ? 0 : 36
            height: 36
            BusyIndicator {
                objectName: "downloadGroupBusy"
                anchors.centerIn: parent
                width: 22
                height: 22
                visible: card.control === "busy"
                running: visible
            }
            DownloadControlButton {
                id: controlButton
                objectName: "downloadGroupControl"
                anchors.fill: parent
                visible: card.control === "pause" || card.control === "resume"
                readonly property color tint: Theme.downloadColor(card.control === "pause" ? "amber" : "green")
                onActivated: card.control === "pause" ? card.pauseAllRequested() : card.resumeAllRequested()
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.downloadColor(card.control === "pause" ? "amber" : "green", controlButton.isFocused ? 0.2 : 0.12)
                    border.width: controlButton.isFocused ? 2 : 0
                    border.color: controlButton.tint
                    Behavior on color { ColorAnimation { duration: 150 } }
                }
                Icon {
                    anchors.centerIn: parent
                    name: card.control === "pause" ? "pause" : "play_arrow"
                    size: 20
                    color: controlButton.tint
                }
            }
        }
        Icon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 22
            color: Theme.textTertiary
        }
    }
}
