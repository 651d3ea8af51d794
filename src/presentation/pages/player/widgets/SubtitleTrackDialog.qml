import QtQuick
import Kestro

// The subtitle track dialog: "Off" and the tracks the subtitle service offers, the selected
// one checked. Image tracks carry a tag; one the engine cannot draw now is greyed with a reason
// line, and can still be picked. A pick runs `pickAction` first, then closes the dialog.
FocusScope {
    id: dialog
    objectName: "subtitleTrackDialog"

    property AppRoute route
    // Maps of "id", "label", "selected", "bitmap" and "unavailable", in the service's order.
    property var options: []
    property int focusIndex: 0
    property var pickAction: null

    function pick(index) {
        if (dialog.pickAction)
            dialog.pickAction(index)
        Router.removeRoute(dialog.route)
    }

    width: Math.min(parent ? parent.width - 48 : 480, 480)
    height: card.height
    anchors.centerIn: parent

    Rectangle {
        id: card
        width: parent.width
        height: column.height + 32
        radius: 16
        color: Theme.cardColor
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 4
            Text {
                text: qsTrId("player.subtitle")
                color: Theme.textPrimary
                font.pixelSize: 18
                font.weight: Font.DemiBold
                bottomPadding: 8
            }
            Repeater {
                model: dialog.options
                TVFocusable {
                    id: option
                    required property var modelData
                    required property int index
                    objectName: "subtitleOption" + index
                    width: column.width
                    height: optionText.height + 20
                    focusScale: 1.05
                    borderRadius: 8
                    borderWidth: 3
                    animationDuration: 200
                    focus: index === dialog.focusIndex
                    onSelect: dialog.pick(index)
                    Icon {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        visible: option.modelData.selected
                        name: "check"
                        size: 20
                        color: Theme.textPrimary
                    }
                    Column {
                        id: optionText
                        x: 40
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 48
                        Row {
                            spacing: 8
                            width: parent.width
                            Text {
                                text: option.modelData.label
                                width: Math.min(implicitWidth, parent.width - 60)
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                color: option.modelData.unavailable ? Theme.textTertiary : Theme.textPrimary
                                font.pixelSize: 15
                                font.weight: option.modelData.selected ? Font.Bold : Font.Normal
                            }
                            TrackTag {
                                visible: option.modelData.bitmap
                                anchors.verticalCenter: parent.verticalCenter
                                label: qsTrId("player.bitmapSubtitle.tag")
                                tint: Theme.textSecondary
                            }
                        }
                        Text {
                            objectName: "subtitleOptionUnavailable"
                            visible: option.modelData.unavailable
                            topPadding: 2
                            width: parent.width
                            text: qsTrId("player.bitmapSubtitle.menu.unavailable")
                            color: Theme.textTertiary
                            lineHeight: 1.3
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            font.pixelSize: Theme.isTVLayout(dialog.Window.width, dialog.Window.height) ? 14 : 12
                        }
                    }
                }
            }
        }
    }
}
