import QtQuick
import Kestro

// The browser's delete question: a title, a body, the first entries to go with their folder
// or file icons and the "... and n more" line. Cancel (focused first) answers false, Delete
// true; dismissing it answers nothing.
FocusScope {
    id: dialog

    property string title
    property string message
    // {name, isFolder} per entry listed.
    property var entries: []
    property string more
    // A folder that may hold entries: the warning icon shows.
    property bool warning: false
    // Given by the router.
    property AppRoute route: null

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined

    Rectangle {
        objectName: "browserConfirmCard"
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

            Icon {
                visible: dialog.warning
                name: "warning"
                size: 32
                color: Theme.error
            }
            Text {
                objectName: "browserConfirmTitle"
                width: parent.width
                wrapMode: Text.Wrap
                text: dialog.title
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "browserConfirmMessage"
                width: parent.width
                wrapMode: Text.Wrap
                text: dialog.message
                color: Theme.textSecondary
                font.pixelSize: 14
            }
            Repeater {
                model: dialog.entries
                delegate: Row {
                    required property var modelData
                    spacing: 8
                    width: content.width
                    Icon {
                        name: modelData.isFolder ? "folder" : "insert_drive_file"
                        size: 18
                        color: Theme.textSecondary
                    }
                    Text {
                        objectName: "browserConfirmEntry"
                        width: parent.width - 26
                        text: modelData.name
                        color: Theme.textPrimary
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                }
            }
            Text {
                objectName: "browserConfirmMore"
                visible: dialog.more.length > 0
                text: dialog.more
                color: Theme.textTertiary
                font.pixelSize: 13
            }
            Row {
                id: buttons
                width: parent.width
                spacing: 12
                DialogActionButton {
                    objectName: "browserConfirmCancel"
                    width: (buttons.width - buttons.spacing) / 2
                    label: qsTrId("common.cancel")
                    role: "neutral"
                    autofocus: true
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route, false)
                }
                DialogActionButton {
                    objectName: "browserConfirmDelete"
                    width: (buttons.width - buttons.spacing) / 2
                    label: qsTrId("common.delete")
                    role: "destructive"
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route, true)
                }
            }
        }
    }
}
