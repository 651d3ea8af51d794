import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The scrolling box around a dialog's content. It takes no focus itself: it scrolls for the
// controls inside it by 60 % of its height, hands the focus on at its ends, and reports each
// time the content has been scrolled to its end (or fits).
Item {
    id: body

    default property alias content: column.data
    property color backgroundColor: "transparent"
    // The content is longer than the box.
    readonly property bool scrollable: {
        flick.contentHeight
        flick.height
        return RemoteScroll.overflows(flick)
    }
    readonly property alias flickable: flick

    signal reachedEnd()

    activeFocusOnTab: false

    function measure() {
        if (measured && RemoteScroll.atEnd(flick))
            body.reachedEnd()
    }
    // Measuring starts after the first frame begun once the body existed, so that its content has
    // been laid out: a frame already in flight when the body was made still shows the old scene.
    property bool measured: false
    property bool frameBegun: false

    function step(event, pressed) {
        const answer = RemoteScroll.bodyStep(event.key, pressed, event.isAutoRepeat, flick, body)
        event.accepted = answer.handled
        if (answer.target !== undefined) {
            scroll.stop()
            scroll.to = answer.target
            scroll.start()
        }
    }
    Keys.onPressed: (event) => body.step(event, true)
    Keys.onReleased: (event) => body.step(event, false)

    Connections {
        target: body.Window.window
        enabled: !body.measured
        function onAfterAnimating() {
            body.frameBegun = true
        }
        function onFrameSwapped() {
            if (!body.frameBegun)
                return
            body.measured = true
            body.measure()
        }
    }
    Connections {
        target: body.Window.window
        function onActiveFocusItemChanged() {
            const item = body.Window.window.activeFocusItem
            if (item && isInside(item))
                RemoteScroll.ensureVisible(item)
        }
        function isInside(item) {
            for (let p = item.parent; p; p = p.parent) {
                if (p === column)
                    return true
            }
            return false
        }
    }

    Rectangle {
        anchors.fill: parent
        color: body.backgroundColor

        Flickable {
            id: flick
            objectName: "remoteScrollableBodyFlickable"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            onContentYChanged: body.measure()
            onContentHeightChanged: body.measure()
            onHeightChanged: body.measure()
            ScrollBar.vertical: ScrollBar {
                policy: body.scrollable ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            Column {
                id: column
                width: flick.width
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
