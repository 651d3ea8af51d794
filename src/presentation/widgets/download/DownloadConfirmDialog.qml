import QtQuick
import Kestro

// The downloads pages' question: a title row (a red sign before it when `icon` is set), the
// message, then Cancel (focused first, answers false) and the confirm button (answers true),
// red when dangerous, else blue. Dismissing it answers nothing, which counts as no.
FocusScope {
    id: dialog
    objectName: "downloadConfirmDialog"

    // Given by the router.
    property AppRoute route: null
    property string title
    property string message
    property string confirmLabel
    property bool dangerous
    property string icon

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined

    Rectangle {
        anchors.centerIn: parent
        width: 420
        height: content.implicitHeight + 48
        radius: 20
        color: Theme.surface

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12

            Row {
                width: parent.width
                spacing: 10
                Icon {
                    visible: dialog.icon.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    name: dialog.icon
                    size: 24
                    color: Theme.error
                }
                Text {
                    objectName: "downloadConfirmTitle"
                    width: parent.width - (dialog.icon.length > 0 ? 34 : 0)
                    wrapMode: Text.Wrap
                    text: dialog.title
                    color: Theme.textPrimary
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                }
            }
            Text {
                objectName: "downloadConfirmMessage"
                width: parent.width
                wrapMode: Text.Wrap
                text: dialog.message
                color: Theme.textSecondary
                font.pixelSize: 14
            }
            Row {
                id: buttons
                width: parent.width
                spacing: 12
                DialogActionButton {
                    objectName: "downloadConfirmCancel"
                    width: (buttons.width - buttons.spacing) / 2
                    label: qsTrId("common.cancel")
                    role: "neutral"
                    autofocus: true
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route, false)
                }
                DialogActionButton {
                    objectName: "downloadConfirmAccept"
                    width: (buttons.width - buttons.spacing) / 2
                    label: dialog.confirmLabel
                    role: dialog.dangerous ? "destructive" : "primary"
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route, true)
                }
            }
        }
    }
}
