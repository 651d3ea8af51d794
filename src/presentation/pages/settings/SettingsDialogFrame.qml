import QtQuick
import Kestro

// The card of the settings dialogs: at most `maxWidth` wide and `maxHeight` tall, centred over
// the barrier, a heading and the dialog's content below it.
FocusScope {
    id: frame

    // Given by the router.
    property AppRoute route: null
    property string title
    property string icon
    property real maxWidth: 460
    property real maxHeight: Math.min(560, 0.9 * (parent ? parent.height : 600))
    property real radius: 16
    // The height the content asks for; the card takes at most maxHeight.
    property real contentHeight: 0
    default property alias content: body.data
    readonly property real bodyWidth: card.width - 48
    readonly property real bodyHeight: body.height

    TVFocusTraversal.root: true
    anchors.fill: parent

    // The colour of an exit reason's severity ("error", "warning" or "muted").
    function severityColor(severity) {
        return severity === "error" ? Theme.error : severity === "warning" ? Theme.warning
                                                                             : Theme.textSecondary
    }

    // Closes the dialog with an answer.
    function close(answer) {
        if (frame.route)
            Router.removeRoute(frame.route, answer)
    }

    Rectangle {
        id: card
        objectName: frame.objectName + "Card"
        anchors.centerIn: parent
        width: Math.min(frame.maxWidth, frame.width - 32)
        height: Math.min(frame.maxHeight, heading.height + frame.contentHeight + 72)
        radius: frame.radius
        color: Theme.surface

        Row {
            id: heading
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12
            Icon {
                visible: frame.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: frame.icon
                color: Theme.primary
            }
            Text {
                width: parent.width - (frame.icon.length > 0 ? 36 : 0)
                wrapMode: Text.Wrap
                text: frame.title
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
        }
        FocusScope {
            id: body
            focus: true
            x: 24
            y: heading.y + heading.height + 16
            width: parent.width - 48
            height: parent.height - y - 24
        }
    }
}
