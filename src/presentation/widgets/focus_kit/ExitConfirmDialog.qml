import QtQuick
import Kestro

// A compact confirmation card with one or two buttons. With `cancelLabel` the focus starts on
// Cancel (neutral) and the confirm button is destructive; without it the single confirm
// button is primary. Opened through Router.openModal it closes its route with false or true;
// placed in a page, the caller's `cancelAction` and `confirmAction` run instead.
FocusScope {
    id: dialog

    property string title
    property string message
    property string cancelLabel
    property string confirmLabel
    property var cancelAction: null
    property var confirmAction: null
    // Given by the router when the dialog is a route's content.
    property AppRoute route: null

    // The arrows stay among the dialog's own buttons.
    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined
    implicitWidth: card.width
    implicitHeight: card.height

    function cancel() {
        if (cancelAction)
            cancelAction()
        else if (route)
            Router.removeRoute(route, false)
    }
    function confirm() {
        if (confirmAction)
            confirmAction()
        else if (route)
            Router.removeRoute(route, true)
    }

    Rectangle {
        id: card
        objectName: "exitConfirmCard"
        anchors.centerIn: parent
        width: 400
        height: content.implicitHeight + 48
        radius: 20
        color: Theme.surface

        Column {
            id: content
            x: 24
            y: 24
            width: card.width - 48
            spacing: 12

            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: dialog.title
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: dialog.message
                color: Theme.textSecondary
                font.pixelSize: 14
                lineHeight: 1.3
            }
            Item {
                width: 1
                height: 8
            }
            Row {
                id: buttons
                width: parent.width
                spacing: 12
                readonly property real buttonWidth: dialog.cancelLabel.length > 0 ? (width - spacing) / 2 : width

                DialogActionButton {
                    objectName: "exitConfirmCancel"
                    visible: dialog.cancelLabel.length > 0
                    width: buttons.buttonWidth
                    label: dialog.cancelLabel
                    role: "neutral"
                    autofocus: visible
                    onPressed: dialog.cancel()
                }
                DialogActionButton {
                    objectName: "exitConfirmConfirm"
                    width: buttons.buttonWidth
                    label: dialog.confirmLabel
                    role: dialog.cancelLabel.length > 0 ? "destructive" : "primary"
                    autofocus: dialog.cancelLabel.length === 0
                    onPressed: dialog.confirm()
                }
            }
        }
    }
}
