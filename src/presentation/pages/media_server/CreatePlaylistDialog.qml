import QtQuick
import Kestro

// Asks for a new playlist's name. Create and Enter hand the text to `create`, which answers
// false for a blank name: the dialog then stays open. Without `create` they close the route
// with the text (a rename reads it). Cancel and the barrier close it.
FocusScope {
    id: dialog

    // Given by the router when the dialog is a route's content.
    property AppRoute route: null
    // Answers whether the name was taken.
    property var create: null
    property string title: qsTrId("playlist.create")
    property string confirmLabel: qsTrId("common.create")
    property string initialText

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined
    implicitWidth: card.width
    implicitHeight: card.height

    function submit() {
        if (!dialog.create) {
            if (dialog.route)
                Router.removeRoute(dialog.route, field.text)
        } else if (dialog.create(field.text) && dialog.route) {
            Router.removeRoute(dialog.route, true)
        }
    }

    Rectangle {
        id: card
        objectName: "createPlaylistCard"
        anchors.centerIn: parent
        width: 400
        height: content.implicitHeight + 48
        radius: 16
        color: Theme.surface

        Column {
            id: content
            x: 24
            y: 24
            width: card.width - 48
            spacing: 16

            Text {
                text: dialog.title
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            AdaptiveTextField {
                id: field
                objectName: "playlistNameField"
                width: parent.width
                labelText: qsTrId("playlist.nameLabel")
                placeholderText: qsTrId("playlist.nameHint")
                text: dialog.initialText
                autofocus: true
                focus: true
                onSubmitted: dialog.submit()
            }
            Row {
                id: buttons
                width: parent.width
                spacing: 12
                DialogActionButton {
                    objectName: "createPlaylistCancel"
                    width: (buttons.width - buttons.spacing) / 2
                    label: qsTrId("common.cancel")
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route, false)
                }
                DialogActionButton {
                    objectName: "createPlaylistCreate"
                    width: (buttons.width - buttons.spacing) / 2
                    label: dialog.confirmLabel
                    role: "primary"
                    onPressed: dialog.submit()
                }
            }
        }
    }
}
