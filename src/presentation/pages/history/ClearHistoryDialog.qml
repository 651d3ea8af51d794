import QtQuick
import Kestro

// The question before the whole history goes: Cancel (focused first) answers false, Clear
// true; dismissing it answers nothing.
FocusScope {
    id: dialog

    // Given by the router.
    property AppRoute route: null

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined

    Rectangle {
        objectName: "clearHistoryCard"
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
            spacing: 12

            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTrId("history.clearAllTitle")
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTrId("history.clearAllMessage")
                color: Theme.textSecondary
                font.pixelSize: 14
            }
            Row {
                id: buttons
                width: parent.width
                spacing: 12
                DialogActionButton {
                    objectName: "clearHistoryCancel"
                    width: (buttons.width - buttons.spacing) / 2
                    label: qsTrId("common.cancel")
                    role: "neutral"
                    autofocus: true
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route, false)
                }
                DialogActionButton {
                    objectName: "clearHistoryConfirm"
                    width: (buttons.width - buttons.spacing) / 2
                    label: qsTrId("common.clear")
                    role: "destructive"
                    onPressed: if (dialog.route) Router.removeRoute(dialog.route, true)
                }
            }
        }
    }
}
