import QtQuick
import Kestro

// Delete, Move and Copy for the selected entries, along the bottom edge while the selection is
// not empty. Its buttons act on the key-down of a select key.
Rectangle {
    id: toolbar

    property bool shown: false

    signal deleteChosen()
    signal moveChosen()
    signal copyChosen()

    implicitHeight: 84
    color: Qt.rgba(0.059, 0.09, 0.165, 0.92)
    opacity: shown ? 1 : 0
    transform: Translate { y: toolbar.shown ? 0 : toolbar.height; Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } } }
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    enabled: shown

    component ActionButton: FocusScope {
        id: action
        property string icon
        property string label
        property color tint: "white"
        signal run()
        width: 64
        height: 64
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            if (!event.isAutoRepeat && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                        || event.key === Qt.Key_Select || event.key === Qt.Key_Space)) {
                event.accepted = true
                action.run()
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: action.activeFocus ? 2 : 0
            border.color: Theme.primary
        }
        Column {
            anchors.centerIn: parent
            spacing: 4
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: action.icon
                size: 24
                color: action.tint
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: action.label
                color: action.tint
                font.pixelSize: 12
            }
        }
        TapHandler { onTapped: action.run() }
    }

    Row {
        anchors.centerIn: parent
        spacing: Math.max(24, (toolbar.width - 3 * 64) / 4)
        ActionButton {
            objectName: "batchDelete"
            icon: "delete"
            label: "Delete"
            tint: Theme.error
            onRun: toolbar.deleteChosen()
        }
        ActionButton {
            objectName: "batchMove"
            icon: "drive_file_move"
            label: "Move"
            onRun: toolbar.moveChosen()
        }
        ActionButton {
            objectName: "batchCopy"
            icon: "content_copy"
            label: "Copy"
            onRun: toolbar.copyChosen()
        }
    }
}
