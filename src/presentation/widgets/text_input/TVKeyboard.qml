import QtQuick
import QtQuick.Layouts
import Kestro

// The on-screen keyboard for remotes: a panel docked at the bottom over the dimmed page. It
// edits the opening field's text as keys are pressed and closes with "done", "useSystemIme", or
// nothing (dismissed). Opened by TVTextField through Router.openModal.
FocusScope {
    id: panel

    property AppRoute route
    // The field whose text the keys edit.
    property Item field
    property string text
    property string labelText
    property string hintText
    property string kind: "text"
    property bool obscureText: false

    width: parent ? parent.width : 864
    height: sheet.height
    y: parent ? parent.height - height : 0

    function close(outcome) {
        if (panel.route)
            Router.removeRoute(panel.route, outcome)
    }

    TVKeyboardViewModel {
        id: keyboard
        kind: panel.kind
        obscureText: panel.obscureText
        Component.onCompleted: keyboard.text = panel.text
        onTextEdited: (text) => {
            if (!panel.field)
                return
            panel.field.text = text
            if (panel.field.edited)
                panel.field.edited(text)
        }
    }

    // Keys of a physical keyboard that the focused key left.
    Keys.onPressed: (event) => { event.accepted = keyboard.typeKey(event.key, event.text, true, event.isAutoRepeat) }

    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity { NumberAnimation { duration: 120 } }

    Rectangle {
        id: sheet
        width: parent.width
        height: content.implicitHeight + 48
        color: Theme.surface
        radius: 16
        // Square bottom corners: the sheet is docked to the window's edge.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: Theme.surface
        }

        ColumnLayout {
            id: content
            width: 864
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 12

            // The preview: the text around the caret; it takes no focus.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                spacing: 4
                Text {
                    visible: panel.labelText.length > 0
                    text: panel.labelText
                    color: Theme.textSecondary
                    font.pixelSize: 14
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 48
                    color: "transparent"
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        color: Theme.primary
                    }
                    Flickable {
                        id: previewScroll
                        anchors.fill: parent
                        clip: true
                        interactive: false
                        contentWidth: previewRow.width
                        contentX: Math.max(0, previewRow.width - width)
                        Row {
                            id: previewRow
                            objectName: "tvKeyboardPreview"
                            height: previewScroll.height
                            Text {
                                objectName: "tvKeyboardBeforeCaret"
                                anchors.verticalCenter: parent.verticalCenter
                                text: keyboard.beforeCaret
                                color: Theme.textPrimary
                                font.family: "monospace"
                                font.pixelSize: 22
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 2
                                height: 26
                                color: Theme.secondary
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: keyboard.text.length > 0 ? keyboard.afterCaret
                                    : (panel.hintText.length > 0 ? panel.hintText : qsTrId("tvKeyboard.hint"))
                                color: keyboard.text.length > 0 ? Theme.textPrimary : Theme.textTertiary
                                font.family: keyboard.text.length > 0 ? "monospace" : ""
                                font.pixelSize: 22
                            }
                        }
                    }
                }
            }

            Repeater {
                model: keyboard.layout
                delegate: Row {
                    id: row
                    required property var modelData
                    readonly property int rowKey: modelData.key
                    spacing: 0
                    Repeater {
                        id: keys
                        model: row.modelData.count
                        delegate: TVKeyboardKey {
                            required property int index
                            readonly property var keySlot: { keyboard.revision; return keyboard.keyAt(row.rowKey, index) }
                            readonly property var nextSlot: { keyboard.revision; return keyboard.keyAt(row.rowKey, index + 1) }
                            objectName: "tvKey:" + keySlot.label + (keySlot.icon ? ":" + keySlot.icon : "")
                            label: keySlot.label
                            icon: keySlot.icon
                            keyStyle: keySlot.style
                            isOn: keySlot.on
                            isKey: keySlot.isKey
                            width: keySlot.width
                            repeats: keySlot.repeats
                            actsOnRelease: keySlot.actsOnRelease
                            // 12 between two adjacent keys; a gap brings its own room.
                            rightSpace: !keySlot.isGap && nextSlot.width !== undefined && !nextSlot.isGap ? 12 : 0
                            autofocus: keySlot.isKey && !keySlot.icon && keySlot.label === keyboard.initialKey
                            wrapLeft: index === 0 && keys.count > 1 ? keys.itemAt(keys.count - 1) : null
                            wrapRight: index === keys.count - 1 && keys.count > 1 ? keys.itemAt(0) : null
                            onActivated: {
                                const outcome = keyboard.press(row.rowKey, index)
                                if (outcome.length > 0)
                                    panel.close(outcome)
                            }
                        }
                    }
                }
            }
        }
    }
}
