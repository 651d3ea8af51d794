import QtQuick
import Kestro

// Asks for a new playlist's name. Create and Enter hand the text to `create`, which answers
// false for a blank name: the dialog then stays open. Cancel and the barrier close it.
FocusScope {
    id: dialog

    // Given by the router when the dialog is a route's content.
    property AppRoute route: null
    // Answers whether the name was taken.
    property var create: null

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined
    implicitWidth: card.width
    implicitHeight: card.height

    function submit() {
        if (dialog.create && dialog.create(field.text) && dialog.route)
            Router.removeRoute(dialog.route, true)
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
                text: qsTrId("playlist.create")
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
                    label: qsTrId("common.create")
                    role: "primary"
                    onPressed: dialog.submit()
                }
            }
        }
    }
}
