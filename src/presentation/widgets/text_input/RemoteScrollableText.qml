import QtQuick
import QtQuick.Controls.Basic
import Kestro

// A focusable block of selectable monospaced text, such as a log or a crash record. The arrows
// scroll it by 100 px and the page keys by 500 before the focus moves on; down never leaves it.
Item {
    id: root

    property string text
    property color color: Theme.textPrimary
    property real fontSize: 13
    // Off for a long text only read (a licence): plain blocks of lines lay out in a fraction of
    // the time one selectable field of the whole text takes.
    property bool selectable: true
    readonly property alias flickable: flick
    readonly property bool ringShown: activeFocus
        && (DeviceUtils.isTV(Window.width, Window.height) || Theme.keyboardHighlight)

    activeFocusOnTab: true
    focus: true

    function step(event, pressed) {
        const answer = RemoteScroll.textStep(event.key, pressed, event.isAutoRepeat, flick)
        event.accepted = answer.handled
        if (answer.target !== undefined) {
            scroll.stop()
            scroll.to = answer.target
            scroll.start()
        }
    }
    Keys.onPressed: (event) => root.step(event, true)
    Keys.onReleased: (event) => root.step(event, false)

    // The kit's ring while focused by keys, or always on a TV.
    TVFocusRing {
        anchors.fill: parent
        focused: root.ringShown
        borderRadius: 8

        Flickable {
            id: flick
            objectName: "remoteScrollableTextFlickable"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: body.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Loader {
                id: body
                width: flick.width
                sourceComponent: root.selectable ? field : blocks
            }
        }
    }

    Component {
        id: field
        TextEdit {
            text: root.text
            color: root.color
            font.family: "monospace"
            font.pixelSize: root.fontSize
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            cursorVisible: false
            // The view holds the focus, so the keys scroll rather than move a caret.
            activeFocusOnPress: false
        }
    }
    Component {
        id: blocks
        Column {
            Repeater {
                model: RemoteScroll.lineBlocks(root.text)
                Text {
                    required property string modelData
                    width: parent.width
                    text: modelData
                    textFormat: Text.PlainText
                    color: root.color
                    font.family: "monospace"
                    font.pixelSize: root.fontSize
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    NumberAnimation {
        id: scroll
        target: flick
        property: "contentY"
        duration: 100
        easing.type: Easing.OutQuad
    }
}
