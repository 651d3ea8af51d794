import QtQuick
import Kestro

// The gold note above the episodes: earlier episodes left unfinished, with "Clear", or the
// progress of a mark-previous run. Arrows reach it only while it offers its action.
Rectangle {
    id: note

    property string text
    property string actionLabel
    property bool busy
    signal action()

    readonly property bool offersAction: !busy && actionLabel.length > 0
    readonly property bool focused: stop.activeFocus

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Qt.rgba(0xC8 / 255, 0xA2 / 255, 0x65 / 255, focused ? 0.18 : 0.10)
    border.width: focused ? 1.5 : 1
    border.color: Qt.rgba(0xC8 / 255, 0xA2 / 255, 0x65 / 255, focused ? 0.85 : 0.45)
    Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }

    Row {
        id: row
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: note.width - 28
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: note.busy ? "hourglass_empty" : "history"
            size: 20
            color: Theme.accentGold
        }
        Text {
            objectName: "watchStateNoteText"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 28 - (actionText.visible ? actionText.width + 8 : 0)
            text: note.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: Theme.textStrong
        }
        Text {
            id: actionText
            anchors.verticalCenter: parent.verticalCenter
            visible: note.offersAction
            text: note.actionLabel
            font.pixelSize: 13
            font.weight: Font.Bold
            color: Theme.accentGold
        }
    }
    TVFocusable {
        id: stop
        objectName: "watchStateNote"
        anchors.fill: parent
        enableFocusEffect: false
        focusScale: 1
        canRequestFocus: note.offersAction
        visible: note.offersAction
        onSelect: note.action()
    }
}
