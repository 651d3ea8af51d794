import QtQuick
import Kestro

// One row of a playlist: the media card with its place in the list as a badge, the duration on
// the thumbnail and when it was added. Select plays it and a long press opens its menu; the
// delete button (pointer only, never a focus stop) asks for its removal, and a drag on the
// handle moves the row, which reports where it was let go with `dragFinished`.
Item {
    id: card

    property string mediaRefId
    property string title
    property string subtitle
    property string thumbnailUrl
    property string durationText
    property string positionText
    property string addedText
    property bool autofocus: false
    property bool dragging: false

    signal tapped()
    signal longPressed()
    signal removeAsked()
    signal dragFinished()

    scale: dragging ? 1.03 : 1
    Behavior on scale { NumberAnimation { duration: 150 } }

    // The lifted look while dragged: an accent shadow around the row.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        visible: card.dragging
        radius: 16
        color: "transparent"
        border.width: 8
        border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.3)
    }

    VideoItemCard {
        anchors.fill: parent
        mediaRefId: card.mediaRefId
        title: card.title
        subtitle: card.subtitle
        thumbnailUrl: card.thumbnailUrl
        durationText: card.durationText
        autofocus: card.autofocus
        leading: positionBadge
        trailing: rowActions
        status: addedLine
        onTapped: card.tapped()
        onLongPressed: card.longPressed()
    }

    Component {
        id: positionBadge
        Rectangle {
            objectName: "playlistRowPosition"
            width: 28
            height: 28
            radius: 14
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.35) }
                GradientStop { position: 1; color: Qt.rgba(0x60 / 255, 0xA5 / 255, 0xFA / 255, 0.2) }
            }
            Text {
                objectName: "playlistRowPositionText"
                anchors.centerIn: parent
                text: card.positionText
                color: Theme.secondary
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }
    Component {
        id: addedLine
        RelativeTimeBadge {
            text: card.addedText
            color: Theme.textSecondary
        }
    }
    Component {
        id: rowActions
        Column {
            spacing: 4
            Item {
                objectName: "playlistRowDelete"
                width: 32
                height: 32
                Icon {
                    anchors.centerIn: parent
                    name: "delete_outline"
                    size: 20
                    color: Theme.textSecondary
                }
                TapHandler { onTapped: card.removeAsked() }
            }
            Item {
                objectName: "playlistRowHandle"
                width: 32
                height: 32
                Icon {
                    anchors.centerIn: parent
                    name: "drag_handle"
                    size: 20
                    color: Theme.textSecondary
                }
                DragHandler {
                    target: card
                    xAxis.enabled: false
                    onActiveChanged: {
                        card.dragging = active
                        if (!active)
                            card.dragFinished()
                    }
                }
            }
        }
    }
}
