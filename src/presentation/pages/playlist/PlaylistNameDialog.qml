import QtQuick
import Kestro

// Asks for a playlist's name, to create or rename one. The confirm button closes the route
// with the name, white space around it removed; a blank name leaves the dialog open. The enter
// key does not confirm. Cancel and every other way out answer nothing.
FocusScope {
    id: dialog

    property string title
    property string confirmLabel
    // The field's starting text.
    property string text
    property string hint
    // Given by the router.
    property AppRoute route: null

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined

    function confirm() {
        const name = field.text.trim()
        if (name.length > 0 && dialog.route)
            Router.removeRoute(dialog.route, name)
    }

    Rectangle {
        objectName: "playlistNameCard"
        anchors.centerIn: parent
        width: 400
        height: content.implicitHeight + 48
        radius: 20
        color: Theme.surface

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            Text {
                objectName: "playlistNameTitle"
                text: dialog.title
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            AdaptiveTextField {
                id: field
                objectName: "playlistNameInput"
                width: parent.width
                labelText: qsTrId("playlist.nameLabel")
                placeholderText: dialog.hint
                text: dialog.text
                autofocus: true
                focus: true
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                DialogActionButton {
                    objectName: "playlistNameCancel"
                    width: 120
                    label: qsTrId("common.cancel")
                    role: "neutral"
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route)
                }
                DialogActionButton {
                    objectName: "playlistNameConfirm"
                    width: 120
                    label: dialog.confirmLabel
                    role: "primary"
                    onPressed: dialog.confirm()
                }
            }
        }
    }
}
