import QtQuick
import Kestro

// The frame of the player's bottom sheets: a near-black panel with rounded top corners and a
// handle bar, that leaves the top 80 px of the screen free, stays `lift` above the bottom edge
// and scrolls its content when it is taller than the space. A downward drag on the panel
// closes the route; the router's barrier and back keys close it too.
FocusScope {
    id: frame

    property AppRoute route
    property string icon
    property string title
    property string trailing
    property real lift: 0
    // A control at the header's right end (a switch), instead of the trailing text.
    property Component headerControl: null
    default property alias content: body.data
    readonly property alias flickable: scroller

    function close() { Router.removeRoute(frame.route) }
    // Scrolls the item into view inside the panel.
    function ensureVisible(item) {
        if (!item)
            return
        const y = item.mapToItem(body, 0, 0).y
        if (y < scroller.contentY)
            scroller.contentY = y
        else if (y + item.height > scroller.contentY + scroller.height)
            scroller.contentY = y + item.height - scroller.height
    }

    anchors.fill: parent

    Item {
        id: panel
        objectName: "playerSheetPanel"
        width: Math.min(parent.width, 720)
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - frame.lift - height
        height: Math.min(parent.height - 80 - frame.lift,
                         header.y + header.height + body.height + 24)
        clip: true
        // Only the top corners are round: the fill reaches 20 px below the clipped panel.
        Rectangle {
            width: parent.width
            height: parent.height + 20
            radius: 20
            color: Theme.playerSheetBackground
        }
        // Taps on the panel stay with the sheet instead of reaching the barrier.
        MouseArea { anchors.fill: parent }
        DragHandler {
            target: null
            xAxis.enabled: false
            onActiveChanged: if (!active && translation.y > 80) frame.close()
        }

        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 36
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.3)
        }
        Row {
            id: header
            x: 20
            y: handle.y + handle.height + 14
            width: parent.width - 40
            spacing: 10
            Icon { name: frame.icon; size: 22; color: "white" }
            Text {
                text: frame.title
                color: "white"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                width: parent.width - 32 - trailingText.width - headerSlot.width - 20
                elide: Text.ElideRight
            }
            Loader {
                id: headerSlot
                objectName: "playerSheetHeaderControl"
                anchors.verticalCenter: parent.verticalCenter
                active: frame.headerControl !== null
                sourceComponent: frame.headerControl
                focus: active
            }
            Text {
                id: trailingText
                objectName: "playerSheetTrailing"
                text: frame.trailing
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: 14
                font.family: "monospace"
            }
        }
        Flickable {
            id: scroller
            anchors.top: header.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            x: 16
            width: parent.width - 32
            contentHeight: body.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            Column {
                id: body
                width: scroller.width
                spacing: 8
            }
        }
    }
}
