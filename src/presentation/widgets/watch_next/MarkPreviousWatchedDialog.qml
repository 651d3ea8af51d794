import QtQuick
import Kestro

// Asks before earlier episodes are marked watched on the server. Cancel answers false, the
// confirmation true; the back key and the barrier close it without a result.
FocusScope {
    id: dialog
    objectName: "markPreviousWatchedDialog"

    property AppRoute route
    property string title
    property string message

    readonly property real padding: 24

    width: parent ? Math.min(parent.width - 48, 440) : 440
    height: content.height + 2 * padding
    anchors.centerIn: parent

    Rectangle {
        anchors.fill: parent
        color: Theme.cardColor
        radius: Theme.radiusLarge
        MouseArea { anchors.fill: parent }
    }

    Column {
        id: content
        x: dialog.padding
        y: dialog.padding
        width: dialog.width - 2 * dialog.padding
        spacing: 16

        Text {
            objectName: "markPreviousTitle"
            width: parent.width
            text: dialog.title
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "markPreviousMessage"
            width: parent.width
            text: dialog.message
            color: Theme.textSecondary
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            DialogActionButton {
                objectName: "markPreviousCancel"
                label: qsTrId("common.cancel")
                role: "neutral"
                autofocus: true
                focus: true
                onPressed: Router.removeRoute(dialog.route, false)
            }
            DialogActionButton {
                objectName: "markPreviousConfirm"
                label: qsTrId("watchNext.markPrevious.confirm")
                role: "primary"
                onPressed: Router.removeRoute(dialog.route, true)
            }
        }
    }
}
