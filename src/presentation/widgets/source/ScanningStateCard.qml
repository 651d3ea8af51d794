import QtQuick
import QtQuick.Controls.Basic
import Kestro

// Stands in for the server list while it is empty: the scan's progress, then that nothing was
// found, and the networks searched. Linux has no Local Network permission page, so the card
// never offers its help, settings button or path.
Rectangle {
    id: card

    property int progress: 0
    property bool isScanning: false
    // The first three octets of each scanned /24 network.
    property var networkPrefixes: []

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wide: !tvLayout && Window.width >= 600
    readonly property real padding: tvLayout ? 32 : 24
    readonly property real ringSize: tvLayout ? 52 : wide ? 48 : 44
    readonly property real subtitleSize: tvLayout ? 14 : wide ? 13 : 12

    implicitHeight: column.implicitHeight + 2 * padding
    radius: tvLayout ? 16 : wide ? 14 : 12
    color: Theme.surface
    border.width: 1
    border.color: FormKit.borderSubtle

    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: card.ringSize
            height: card.ringSize

            ProgressBar {
                // The determinate ring while scanning, as a bar of the ring's width.
                visible: card.isScanning
                anchors.bottom: parent.bottom
                width: parent.width
                from: 0
                to: 100
                value: card.progress
            }
            BusyIndicator {
                visible: !card.isScanning
                anchors.fill: parent
                running: visible
            }
            Icon {
                anchors.centerIn: parent
                name: "wifi_find"
                size: card.ringSize / 2
                color: Theme.primary
            }
        }
        Item { width: 1; height: 20 }
        Text {
            objectName: "scanningCardTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.isScanning ? qsTrId("sources.scanningNetwork") : qsTrId("sources.noServersFound")
            color: Theme.textPrimary
            font.pixelSize: card.tvLayout ? 16 : card.wide ? 15 : 14
            font.weight: Font.DemiBold
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "scanningCardSubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: card.isScanning ? Texts.fill(qsTrId("sources.scanProgress"), [String(card.progress)])
                                  : qsTrId("sources.addManuallyHint")
            color: Theme.textTertiary
            font.pixelSize: card.subtitleSize
        }
        Item { width: 1; height: 8; visible: searched.visible }
        Text {
            id: searched
            objectName: "scanningCardSearched"
            visible: card.networkPrefixes.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.fill(qsTrId("sources.searched"),
                             [card.networkPrefixes.map((prefix) => prefix + ".x").join(", ")])
            color: Theme.textMuted
            font.pixelSize: card.subtitleSize - 1
        }
    }
}
