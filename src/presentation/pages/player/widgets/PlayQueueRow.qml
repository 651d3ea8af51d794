import QtQuick
import Kestro

// One queue row, 64 tall: the position or a play mark, the thumbnail and the title. It picks
// on the key-down of a select key (its repeats and release do nothing), and on a tap.
TVFocusable {
    id: item

    property var row
    property int rowIndex
    signal picked()

    objectName: "playQueueRow" + rowIndex
    selectOnPress: true
    // The sheet brings each row into view before the focus reaches it.
    scrollsIntoView: false
    // The row draws its own focus look, the blue border; the kit's zoom would overlap rows.
    enableFocusEffect: false
    onSelect: item.picked()

    Rectangle {
        id: background
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 8
        color: item.row.isCurrent ? Qt.rgba(0.231, 0.510, 0.965, 0.15) : "transparent"
        border.width: item.isFocused ? 2 : 0
        border.color: Theme.primary
    }
    Item {
        id: lead
        x: 16
        width: 32
        height: parent.height
        Icon {
            visible: item.row.isCurrent
            anchors.centerIn: parent
            name: "play_arrow"
            size: 20
            color: Theme.primary
        }
        Text {
            visible: !item.row.isCurrent
            anchors.centerIn: parent
            text: item.row.number
            color: Theme.textSecondary
            font.pixelSize: 14
        }
    }
    MediaThumbnail {
        id: thumb
        x: lead.x + lead.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 36
        borderRadius: 4
        thumbnailUrl: item.row.thumbnailUrl
        mediaRefId: item.row.mediaRef
    }
    Text {
        objectName: "playQueueTitle"
        x: thumb.x + thumb.width + 12
        width: parent.width - x - 16
        anchors.verticalCenter: parent.verticalCenter
        text: item.row.title
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        color: item.row.isCurrent ? Theme.primary : Theme.textPrimary
        font.pixelSize: 14
        font.weight: item.row.isCurrent ? Font.DemiBold : Font.Normal
    }
}
