import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The body both tag naming dialogs share: the name field (focused at opening), the palette,
// a live preview chip and the Cancel and Save or Create buttons. Its model does the saving.
FocusScope {
    id: dialog

    // Given by the router when the dialog is a route's content.
    property AppRoute route: null
    // "edit" (the management page's dialog) or "create" (the selector sheet's).
    property string mode: "edit"
    property string tagId
    property string initialName
    property string initialColor
    property bool isEditing: false
    property QtObject sheet: null
    property bool scrolls: mode === "edit"
    readonly property alias model: dialogModel

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined

    TagDialogModel {
        id: dialogModel
        route: dialog.route
        mode: dialog.mode
        tagId: dialog.tagId
        sheet: dialog.sheet
        name: dialog.initialName
        selectedColor: dialog.initialColor
    }

    Rectangle {
        id: card
        objectName: "tagDialogCard"
        anchors.centerIn: parent
        width: Math.min(420, dialog.width - 32)
        height: Math.min(content.implicitHeight + 48, dialog.height - 32)
        radius: 24
        color: Theme.surface
        MouseArea { anchors.fill: parent }

        Flickable {
            id: scroller
            x: 24
            y: 24
            width: card.width - 48
            height: card.height - 48
            contentHeight: content.implicitHeight
            interactive: dialog.scrolls && contentHeight > height
            clip: true

            Column {
                id: content
                width: scroller.width
                spacing: 16

                Text {
                    objectName: "tagDialogTitle"
                    text: dialog.mode === "edit" && dialog.isEditing ? qsTrId("tag.edit") : qsTrId("tag.createNew")
                    color: Theme.textPrimary
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                }
                AdaptiveTextField {
                    id: field
                    objectName: "tagNameField"
                    width: parent.width
                    labelText: qsTrId("tag.name")
                    text: dialog.initialName
                    autofocus: true
                    focus: true
                    onTextChanged: dialogModel.name = text
                    onSubmitted: if (dialogModel.canSubmit) dialogModel.submit()
                }
                Text {
                    text: qsTrId("tag.color")
                    color: Theme.textSecondary
                    font.pixelSize: 14
                }
                Flow {
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: dialogModel.palette
                        TagColorOption {
                            required property string modelData
                            objectName: "tagColor_" + modelData
                            colorHex: modelData
                            selected: dialogModel.selectedColor === modelData
                            onPicked: dialogModel.selectedColor = modelData
                        }
                    }
                }
                Text {
                    text: qsTrId("tag.preview")
                    color: Theme.textSecondary
                    font.pixelSize: 14
                }
                SimpleTagChip {
                    objectName: "tagPreviewChip"
                    name: dialogModel.previewName
                    colorHex: dialogModel.selectedColor
                }
                Row {
                    id: buttons
                    width: parent.width
                    spacing: 12
                    DialogActionButton {
                        objectName: "tagDialogCancel"
                        width: (buttons.width - buttons.spacing) / 2
                        label: qsTrId("common.cancel")
                        onPressed: if (dialog.route) Router.removeRoute(dialog.route)
                    }
                    DialogActionButton {
                        objectName: "tagDialogSubmit"
                        width: (buttons.width - buttons.spacing) / 2
                        label: dialogModel.busy ? "" : dialog.mode === "create" ? qsTrId("tag.create") : qsTrId("common.save")
                        role: "primary"
                        enabled: dialogModel.canSubmit
                        onPressed: dialogModel.submit()
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            visible: dialogModel.busy
                            running: visible
                        }
                    }
                }
            }
        }
    }
}
