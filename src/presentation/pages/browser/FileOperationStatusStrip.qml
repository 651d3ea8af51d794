import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The running browser file operation under the listing: a spinner (one that fills while the
// count is known), the operation and "Item i of n", and the item's name. It takes no input.
Item {
    id: strip

    property bool running: false
    property string line1
    property string line2
    // Negative while indeterminate.
    property real progress: -1

    implicitHeight: running ? card.height + 16 : 0
    clip: true
    Behavior on implicitHeight { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    Accessible.role: Accessible.StaticText
    Accessible.name: line2.length > 0 ? line1 + ", " + line2 : line1

    Rectangle {
        id: card
        objectName: "fileOperationStrip"
        visible: strip.running
        x: 16
        y: 8
        width: strip.width - 32
        height: texts.implicitHeight + 24
        radius: 12
        color: Theme.surface

        Item {
            id: indicator
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            BusyIndicator {
                anchors.fill: parent
                visible: strip.progress < 0
                running: visible
            }
            ProgressBar {
                objectName: "fileOperationProgress"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                visible: strip.progress >= 0
                value: Math.max(0, strip.progress)
            }
        }
        Column {
            id: texts
            anchors.left: indicator.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "fileOperationLine1"
                width: parent.width
                text: strip.line1
                color: Theme.textPrimary
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                objectName: "fileOperationLine2"
                visible: strip.line2.length > 0
                width: parent.width
                text: strip.line2
                color: Theme.textSecondary
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
    }
}
