import QtQuick
import Kestro

// Choosing episodes of one season to download: a draggable sheet (70 % of the screen at first,
// 40 % to 95 %) with the header, the select-all row, the episode grid and the footer with the
// space the choice needs. Finished, waiting and running episodes cannot be chosen. Confirming
// hands the choice to the opener and closes the sheet.
FocusScope {
    id: root
    objectName: "episodeSelectSheet"

    property AppRoute route
    property EpisodeSelectSheetModel sheet
    property real heightFraction: 0.7

    function close() { Router.removeRoute(root.route) }

    TVFocusTraversal.root: true
    anchors.fill: parent

    Rectangle {
        id: panel
        objectName: "episodeSelectPanel"
        width: parent.width
        height: parent.height * root.heightFraction
        anchors.bottom: parent.bottom
        color: Theme.surface
        radius: 20
        // Square bottom corners.
        Rectangle {
            width: parent.width
            height: 20
            anchors.bottom: parent.bottom
            color: Theme.surface
        }
        MouseArea { anchors.fill: parent }

        Item {
            id: handleArea
            width: parent.width
            height: 24
            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: Theme.white45
            }
            DragHandler {
                id: drag
                target: null
                xAxis.enabled: false
                property real startFraction: root.heightFraction
                onActiveChanged: if (active) startFraction = root.heightFraction
                onTranslationChanged: {
                    const fraction = startFraction - translation.y / root.height
                    root.heightFraction = Math.max(0.4, Math.min(0.95, fraction))
                }
            }
        }

        Item {
            id: header
            y: handleArea.height
            width: parent.width
            height: 56
            Icon {
                id: headerIcon
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                name: "download"
                size: 24
                color: Theme.primary
            }
            Column {
                anchors.left: headerIcon.right
                anchors.leftMargin: 12
                anchors.right: cancel.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: "Download Episodes"
                    color: Theme.textPrimary
                    font.pixelSize: 17
                    font.bold: true
                }
                Text {
                    objectName: "episodeSelectSubtitle"
                    width: parent.width
                    text: root.sheet ? root.sheet.subtitle : ""
                    color: Theme.textTertiary
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            TVFocusable {
                id: cancel
                objectName: "episodeSelectCancel"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: cancelText.implicitWidth + 24
                height: 36
                focusScale: 1
                borderRadius: 10
                onSelect: root.close()
                Item {
                    width: cancel.width
                    height: cancel.height
                    Text {
                        id: cancelText
                        anchors.centerIn: parent
                        text: "Cancel"
                        color: Theme.primary
                        font.pixelSize: 14
                    }
                }
            }
        }
        Rectangle { id: divider1; y: header.y + header.height; width: parent.width; height: 1; color: Theme.divider }

        TVFocusable {
            id: selectAll
            objectName: "episodeSelectAll"
            y: divider1.y + 1
            width: parent.width
            height: 48
            enabled: root.sheet && root.sheet.anySelectable
            canRequestFocus: enabled
            focusScale: 1
            borderRadius: 0
            onSelect: root.sheet.toggleAll()
            Item {
                width: selectAll.width
                height: selectAll.height
                opacity: selectAll.enabled ? 1 : 0.4
                Rectangle {
                    id: box
                    objectName: "episodeSelectAllBox"
                    readonly property bool checked: root.sheet ? root.sheet.allSelected : false
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    radius: 4
                    color: checked ? Theme.primary : "transparent"
                    border.width: 2
                    border.color: checked ? Theme.primary : Theme.textTertiary
                    Icon { anchors.centerIn: parent; visible: box.checked; name: "check"; size: 16; color: Theme.white }
                }
                Text {
                    objectName: "episodeSelectAllLabel"
                    anchors.left: box.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.sheet ? root.sheet.selectAllLabel : ""
                    color: Theme.textPrimary
                    font.pixelSize: 14
                }
                Rectangle {
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: badge.implicitWidth + 16
                    height: 24
                    radius: 12
                    color: Theme.white8
                    Text {
                        id: badge
                        objectName: "episodeSelectBadge"
                        anchors.centerIn: parent
                        text: root.sheet ? root.sheet.badgeText : ""
                        color: Theme.textSecondary
                        font.pixelSize: 12
                    }
                }
            }
        }
        Rectangle { id: divider2; y: selectAll.y + selectAll.height; width: parent.width; height: 1; color: Theme.divider }

        // Every tile at once (a season is short): a grid view built its cells one at a time.
        Flickable {
            id: grid
            objectName: "episodeSelectGrid"
            readonly property int columns: root.sheet ? root.sheet.columnsFor(root.width) : 5
            readonly property real cellWidth: (width + 8) / columns
            y: divider2.y + 1 + 12
            x: 20
            width: parent.width - 40
            height: footer.y - y - 8
            clip: true
            focus: true
            contentHeight: tiles.height
            boundsBehavior: Flickable.StopAtBounds
            Flow {
                id: tiles
                width: grid.width + 8
                Repeater {
                    model: root.sheet ? root.sheet.tiles : []
                    delegate: Item {
                        id: cell
                        required property int index
                        required property var modelData
                        width: grid.cellWidth
                        height: grid.cellWidth
                        readonly property string look: root.sheet ? root.sheet.looks[index] : "plain"
                        readonly property color tint: look === "completed" ? Theme.downloadColor("green")
                                                    : look === "active" ? Theme.downloadColor("blue")
                                                    : look === "selected" ? Theme.primary : Theme.textPrimary
                        TVFocusable {
                            id: tileStop
                            objectName: "episodeTile_" + cell.index
                            width: cell.width - 8
                            height: cell.height - 8
                            focus: cell.index === 0
                            canRequestFocus: cell.look === "plain" || cell.look === "selected"
                            focusScale: 1.05
                            borderRadius: 10
                            onSelect: root.sheet.toggle(cell.index)
                            Rectangle {
                                width: tileStop.width
                                height: tileStop.height
                                radius: 10
                                color: cell.look === "completed" ? Theme.downloadColor("green", 0.1)
                                     : cell.look === "active" ? Theme.downloadColor("blue", 0.1)
                                     : cell.look === "selected" ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.1)
                                     : Theme.surfaceRaised
                                border.width: cell.look === "selected" ? 2 : 1
                                border.color: cell.look === "plain" ? Qt.rgba(Theme.textTertiary.r, Theme.textTertiary.g, Theme.textTertiary.b, 0.3)
                                                                    : cell.tint
                                Behavior on color { ColorAnimation { duration: 150 } }
                                Behavior on border.color { ColorAnimation { duration: 150 } }
                                Text {
                                    anchors.centerIn: parent
                                    text: cell.modelData.number
                                    color: cell.tint
                                    font.pixelSize: 15
                                    font.bold: cell.look === "selected"
                                }
                                Icon {
                                    anchors.right: parent.right
                                    anchors.top: parent.top
                                    anchors.margins: 3
                                    visible: cell.look === "completed" || cell.look === "selected"
                                    name: "check_circle"
                                    size: 14
                                    color: cell.tint
                                }
                                DownloadProgressRing {
                                    id: ring
                                    objectName: "episodeTileRing_" + cell.index
                                    anchors.right: parent.right
                                    anchors.top: parent.top
                                    anchors.margins: 3
                                    visible: cell.look === "active"
                                    width: 16
                                    height: 16
                                    value: cell.modelData.progress
                                    color: Theme.downloadColor("blue")
                                    RotationAnimation on rotation {
                                        running: ring.visible && ring.value < 0
                                        from: 0
                                        to: 360
                                        duration: 1000
                                        loops: Animation.Infinite
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Column {
            id: footer
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            x: 20
            width: parent.width - 40
            spacing: 12
            Item {
                width: parent.width
                height: 20
                Text {
                    text: "Required space:"
                    color: Theme.textTertiary
                    font.pixelSize: 13
                }
                Text {
                    objectName: "episodeSelectTotal"
                    anchors.right: parent.right
                    text: root.sheet ? root.sheet.totalText : ""
                    color: Theme.textPrimary
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            TVFocusable {
                id: confirmButton
                objectName: "episodeSelectConfirm"
                width: parent.width
                height: 48
                enabled: root.sheet && root.sheet.canConfirm
                canRequestFocus: enabled
                focusScale: 1
                borderRadius: 12
                onSelect: {
                    root.sheet.confirm()
                    root.close()
                }
                Rectangle {
                    width: confirmButton.width
                    height: confirmButton.height
                    radius: 12
                    color: confirmButton.enabled ? Theme.primary : Theme.surfaceRaised
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Icon { anchors.verticalCenter: parent.verticalCenter; name: "download"; size: 20; color: Theme.white }
                        Text {
                            objectName: "episodeSelectButtonText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.sheet ? root.sheet.buttonText : ""
                            color: Theme.white
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
    }
}
