import QtQuick
import QtQuick.Controls.Basic
import Kestro

// Release notes in a bordered box. On a TV, notes longer than the box take the focus and
// scroll by 60 % of the box per Up or Down; at either end the key passes on to the buttons.
// Elsewhere the box never takes the focus and scrolls by pointer only.
Item {
    id: notes

    property string markdown
    property color textColor: Theme.textPrimary
    property color linkColor: Theme.primary
    // Links open in an external application; when false they are plain text.
    property bool linksActive: false
    property real maxHeight: 300
    property bool isTV: DeviceUtils.isTV(Window.width, Window.height)
    // Measured once, after the first frame.
    property bool overflows: false
    readonly property bool highlighted: activeFocus
    readonly property alias flickable: flick

    activeFocusOnTab: isTV && overflows
    implicitHeight: Math.min(maxHeight, body.implicitHeight + 2 * body.padding)

    function step(event, pressed) {
        const answer = RemoteScroll.notesStep(event.key, pressed, event.isAutoRepeat, flick)
        event.accepted = answer.handled
        if (answer.target !== undefined) {
            scroll.stop()
            scroll.to = answer.target
            scroll.start()
        }
    }
    Keys.onPressed: (event) => notes.step(event, true)
    Keys.onReleased: (event) => notes.step(event, false)

    Connections {
        id: firstFrame
        target: notes.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false
            notes.overflows = RemoteScroll.overflows(flick)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: notes.highlighted ? Theme.primary : "transparent"

        Flickable {
            id: flick
            objectName: "notesFlickable"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight + 2 * body.padding
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Text {
                id: body
                objectName: "notesText"
                readonly property real padding: 12
                x: padding
                y: padding
                width: flick.width - 2 * padding
                text: notes.markdown
                textFormat: Text.MarkdownText
                wrapMode: Text.Wrap
                color: notes.textColor
                linkColor: notes.linkColor
                font.pixelSize: 14
                onLinkActivated: (link) => {
                    if (notes.linksActive)
                        Qt.openUrlExternally(link)
                }
            }
        }
    }

    NumberAnimation {
        id: scroll
        target: flick
        property: "contentY"
        duration: 150
        easing.type: Easing.OutQuad
    }
}
