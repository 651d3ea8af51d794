import QtQuick
import QtQuick.Controls.Basic
import Kestro

// Sets the tags of one media reference: the tags as chips (those it carries selected), a
// search that filters them and offers to create the query as a tag, the create dialog, and
// Done, which writes the selection and closes with true. Opens at 60 % of the height and can
// be dragged between 40 % and 90 %; dragged further down it closes without a result.
FocusScope {
    id: sheet
    objectName: "tagSelectorSheet"

    // Given by the router.
    property AppRoute route: null
    property string mediaRefId
    property string displayTitle
    property real fraction: 0.6
    readonly property alias model: sheetModel

    TVFocusTraversal.root: true
    width: parent ? parent.width : 640
    height: parent ? parent.height * fraction : 480
    anchors.bottom: parent ? parent.bottom : undefined

    TagSelectorSheetModel {
        id: sheetModel
        route: sheet.route
        mediaRefId: sheet.mediaRefId
        onQueryCleared: search.text = ""
    }
    Component.onCompleted: sheetModel.start()

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: -24
        radius: 24
        color: Theme.surface
        // Taps on the sheet stay with it instead of reaching the barrier.
        MouseArea { anchors.fill: parent }
    }

    Item {
        id: handleArea
        width: parent.width
        height: 24
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 4
            radius: 2
            color: Theme.textTertiary
        }
        DragHandler {
            id: drag
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            property real startFraction: 0.6
            onActiveChanged: {
                if (active) {
                    startFraction = sheet.fraction
                } else if (sheet.fraction < 0.4) {
                    if (sheet.route)
                        Router.removeRoute(sheet.route)
                }
            }
            onTranslationChanged: {
                if (!active || !sheet.parent)
                    return
                const next = startFraction - translation.y / sheet.parent.height
                sheet.fraction = next < 0.4 ? Math.max(next, 0.2) : Math.min(next, 0.9)
            }
        }
    }

    Column {
        id: header
        anchors.top: handleArea.bottom
        x: 16
        width: parent.width - 32
        spacing: 12

        Row {
            width: parent.width
            spacing: 12
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "label"
                size: 24
                color: Theme.primary
            }
            Column {
                width: parent.width - 36 - createButton.width - 24
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: qsTrId("tag.addTags")
                    color: Theme.textPrimary
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "tagSheetTitle"
                    width: parent.width
                    text: sheet.displayTitle
                    color: Theme.textSecondary
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            TVFocusable {
                id: createButton
                objectName: "tagSheetCreate"
                anchors.verticalCenter: parent.verticalCenter
                width: createLabel.implicitWidth + 24
                height: 36
                onSelect: sheetModel.showCreateTagDialog()
                Text {
                    id: createLabel
                    anchors.centerIn: parent
                    text: qsTrId("tag.create")
                    color: Theme.primary
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
        }
        AdaptiveTextField {
            id: search
            objectName: "tagSearchField"
            width: parent.width
            placeholderText: qsTrId("tag.searchOrCreate")
            onTextChanged: sheetModel.query = text
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.bottom: footer.top
        width: parent.width

        BusyIndicator {
            anchors.centerIn: parent
            visible: sheetModel.loading
            running: visible
        }

        Loader {
            anchors.centerIn: parent
            active: !sheetModel.loading && !sheetModel.hasAnyTag
            sourceComponent: Column {
                objectName: "tagSheetEmpty"
                spacing: 12
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "label_outline"
                    size: 56
                    color: Theme.textTertiary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTrId("tag.noTags")
                    color: Theme.textSecondary
                    font.pixelSize: 15
                }
                TVFocusable {
                    objectName: "tagSheetCreateFirst"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: firstRow.implicitWidth + 24
                    height: 40
                    onSelect: sheetModel.showCreateTagDialog()
                    Component.onCompleted: forceActiveFocus()
                    Row {
                        id: firstRow
                        anchors.centerIn: parent
                        spacing: 6
                        Icon { name: "add"; size: 18; color: Theme.primary }
                        Text {
                            text: qsTrId("tag.createFirst")
                            color: Theme.primary
                            font.pixelSize: 15
                        }
                    }
                }
            }
        }

        Flickable {
            id: list
            objectName: "tagSheetList"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            visible: !sheetModel.loading && sheetModel.hasAnyTag
            contentHeight: listColumn.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: listColumn
                width: list.width
                spacing: 12

                TVFocusable {
                    objectName: "tagSheetCreateOption"
                    visible: sheetModel.offersCreate
                    width: parent.width
                    height: 44
                    onSelect: sheetModel.createFromQuery()
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 8
                        spacing: 10
                        Icon { name: "add_circle_outline"; size: 22; color: Theme.primary }
                        Text {
                            objectName: "tagSheetCreateOptionText"
                            text: sheetModel.createLabel
                            color: Theme.textPrimary
                            font.pixelSize: 15
                        }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: sheetModel.tags
                        FocusableTagChip {
                            required property var modelData
                            required property int index
                            objectName: "tagSheetChip_" + modelData.name
                            name: modelData.name
                            colorHex: modelData.colorHex
                            selected: sheetModel.selectedTagIds.indexOf(modelData.id) >= 0
                            autofocus: index === 0
                            onToggled: sheetModel.toggleTag(modelData.id)
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 64
        color: Theme.surface
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.divider
        }
        Text {
            objectName: "tagSheetCount"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: sheetModel.selectedCountText
            color: Theme.textSecondary
            font.pixelSize: 14
        }
        DialogActionButton {
            objectName: "tagSheetDone"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            label: qsTrId("common.done")
            role: "primary"
            onPressed: sheetModel.save()
        }
    }
}
