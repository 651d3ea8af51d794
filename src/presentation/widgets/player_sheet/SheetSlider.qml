import QtQuick
import QtQuick.Controls
import Kestro

// A slider as one focus stop: the item takes the focus and Left and Right (press and
// auto-repeat), consumed even at the ends so the focus never leaves it sideways; Up and Down
// pass on. The Controls slider inside stays out of focus traversal and only reports drags.
Item {
    id: box

    property real value
    property real from
    property real to
    property real stepSize
    // Answers whether the key was consumed; the view model steps the value.
    property var keyStep: function(direction) { return true }
    signal dragged(real value)
    signal focusGained()

    implicitHeight: 40
    activeFocusOnTab: true
    onActiveFocusChanged: if (activeFocus) Qt.callLater(box.focusGained)

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right)
            event.accepted = box.keyStep(event.key === Qt.Key_Left ? -1 : 1)
    }

    // The kit's ring while focused, on a TV or while the user moves the focus by keys.
    TVFocusRing {
        objectName: "sheetSliderRing"
        anchors.fill: parent
        focused: box.activeFocus
                 && (DeviceUtils.isTV(box.Window.width, box.Window.height) || Theme.keyboardHighlight)
        borderRadius: 10

        // Sized from the box, not anchored to the ring: the ring's own size follows this
        // child, and a fill would chase itself.
        Slider {
            objectName: "sheetSliderControl"
            x: 4
            y: 4
            width: box.width - 8
            height: box.height - 8
            focusPolicy: Qt.NoFocus
            activeFocusOnTab: false
            from: box.from
            to: box.to
            stepSize: box.stepSize
            snapMode: Slider.SnapAlways
            value: Math.max(box.from, Math.min(box.to, box.value))
            onMoved: box.dragged(value)
        }
    }
}
