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
    // Off for a long text only read (a licence): it is laid out as blocks of 40 lines in a list,
    // which makes only the blocks in view rather than one selectable field of the whole text.
    property bool selectable: true
    readonly property Flickable flickable: selectable ? flick : blocks
    readonly property bool ringShown: activeFocus
        && (DeviceUtils.isTV(Window.width, Window.height) || Theme.keyboardHighlight)

    activeFocusOnTab: true
    focus: true

    function step(event, pressed) {
        const answer = RemoteScroll.textStep(event.key, pressed, event.isAutoRepeat, root.flickable)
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
            visible: root.selectable
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: edit.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            TextEdit {
                id: edit
                width: flick.width
                text: root.selectable ? root.text : ""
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

        ListView {
            id: blocks
            objectName: "remoteScrollableTextBlocks"
            visible: !root.selectable
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            ScrollBar.vertical: ScrollBar {}
            // None before the view has its width: a text wrapped at width 0 lays out a line per
            // character. A flag, so that a later width change keeps the blocks and the position.
            readonly property bool sized: width > 0
            model: !root.selectable && sized ? RemoteScroll.lineBlocks(root.text) : []
            delegate: Text {
                required property string modelData
                width: blocks.width
                text: modelData
                textFormat: Text.PlainText
                color: root.color
                font.family: "monospace"
                font.pixelSize: root.fontSize
                wrapMode: Text.Wrap
            }
        }
    }

    NumberAnimation {
        id: scroll
        target: root.flickable
        property: "contentY"
        duration: 100
        easing.type: Easing.OutQuad
    }
}
