import QtQuick
import Kestro

// One key of the on-screen keyboard. Select presses it on key-down (Done and System IME on
// release); Backspace and the caret keys repeat while held. Left on a row's first key and
// Right on its last wrap round the row.
Item {
    id: key

    property string label
    property string icon
    // "character", "action", "primary" or "destructive".
    property string keyStyle: "character"
    property bool isOn: false
    property bool isKey: true
    property bool autofocus: false
    property alias repeats: press.repeats
    property alias actsOnRelease: press.actsOnRelease
    property Item wrapLeft
    property Item wrapRight
    // Room after the key, before the next one.
    property real rightSpace: 0
    readonly property bool ringShown: activeFocus
        && (DeviceUtils.isTV(Window.width, Window.height) || Theme.keyboardHighlight)

    signal activated()

    implicitWidth: 44
    height: 44
    activeFocusOnTab: isKey
    enabled: isKey
    opacity: isKey ? 1 : 0
    focus: autofocus
    Component.onCompleted: {
        if (autofocus)
            forceActiveFocus()
    }

    TVKeyPressHandler {
        id: press
        onActivated: key.activated()
    }

    onActiveFocusChanged: {
        if (!activeFocus)
            press.focusLost()
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Left && key.wrapLeft && !event.isAutoRepeat) {
            key.wrapLeft.forceActiveFocus()
            event.accepted = true
        } else if (event.key === Qt.Key_Right && key.wrapRight && !event.isAutoRepeat) {
            key.wrapRight.forceActiveFocus()
            event.accepted = true
        } else {
            event.accepted = press.handleKey(event.key, true, event.isAutoRepeat)
        }
    }
    Keys.onReleased: (event) => { event.accepted = press.handleKey(event.key, false, event.isAutoRepeat) }

    Rectangle {
        id: face
        width: key.width - key.rightSpace
        height: key.height
        radius: 8
        color: {
            const fill = Theme.keyFill(key.isOn ? "primary" : key.keyStyle)
            return key.ringShown ? fill.lit : fill.rest
        }

        Icon {
            anchors.centerIn: parent
            visible: key.label.length === 0
            name: key.icon
            size: 22
            color: key.ringShown ? "white" : Theme.textPrimary
        }
        Text {
            anchors.centerIn: parent
            visible: key.label.length > 0
            text: key.label
            color: key.ringShown ? "white" : Theme.textPrimary
            font.bold: key.ringShown
            font.family: key.keyStyle === "character" ? "monospace" : ""
            font.pixelSize: key.keyStyle === "character" ? 18 : 14
        }

        Rectangle {
            visible: key.isOn
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            anchors.horizontalCenter: parent.horizontalCenter
            width: 16
            height: 3
            radius: 1.5
            color: Theme.keyOnMark
        }

        MouseArea {
            anchors.fill: parent
            enabled: key.isKey
            onClicked: press.tap()
        }
    }
}
