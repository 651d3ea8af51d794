import QtQuick
import Kestro

// One block of the subtitle style sheet: icon, label and value text, the slider, and under it
// optional quick chips and a hint. A focus scope, so that the block's focus lands on its slider.
FocusScope {
    id: block

    property string icon
    property string label
    property string valueText
    property string hint
    property string slider
    property real value
    property real from
    property real to
    property real stepSize
    property SubtitleStyleSheetModel model
    property alias sliderItem: control
    default property alias chips: chipRow.data
    signal focusGained(Item item)

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 6

        Row {
            width: parent.width
            spacing: 8
            Icon { name: block.icon; size: 20; color: Theme.playerAccent }
            Text {
                text: block.label
                color: "white"
                font.pixelSize: 15
                width: parent.width - 28 - valueLabel.width - 16
            }
            Text {
                id: valueLabel
                objectName: "styleValue_" + block.slider
                text: block.valueText
                color: Theme.playerAccent
                font.pixelSize: 15
                font.family: "monospace"
            }
        }
        SheetSlider {
            id: control
            objectName: "styleSlider_" + block.slider
            width: parent.width
            focus: true
            value: block.value
            from: block.from
            to: block.to
            stepSize: block.stepSize
            keyStep: (direction) => block.model.sliderKey(block.slider, direction)
            onDragged: (value) => block.model.drag(block.slider, value)
            onFocusGained: block.focusGained(block)
        }
        Row {
            id: chipRow
            width: parent.width
            spacing: 6
            visible: children.length > 0
        }
        Text {
            visible: block.hint.length > 0
            width: parent.width
            text: block.hint
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
