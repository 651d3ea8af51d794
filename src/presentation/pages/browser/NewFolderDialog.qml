import QtQuick
import Kestro

// Asks for a new folder's name. Create answers the field's text, Cancel and every other way
// out answer nothing.
FocusScope {
    id: dialog

    // Given by the router.
    property AppRoute route: null

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined

    Rectangle {
        objectName: "newFolderCard"
        anchors.centerIn: parent
        width: 400
        height: content.implicitHeight + 48
        radius: 16
        color: Theme.surface

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            Text {
                text: qsTrId("fileOperations.newFolder")
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            AdaptiveTextField {
                id: field
                objectName: "newFolderName"
                width: parent.width
                placeholderText: qsTrId("fileOperations.folderName")
                autofocus: true
                focus: true
            }
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 12
                DialogActionButton {
                    objectName: "newFolderCancel"
                    width: 120
                    label: qsTrId("common.cancel")
                    role: "neutral"
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route)
                }
                DialogActionButton {
                    objectName: "newFolderCreate"
                    width: 120
                    label: qsTrId("common.create")
                    role: "primary"
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route, field.text)
                }
            }
        }
    }
}
