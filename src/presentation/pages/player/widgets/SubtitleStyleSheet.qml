import QtQuick
import Kestro

// The subtitle style sheet: font size, vertical position and delay, each stored at once, and a
// reset. It stays lifted above a one-line subtitle so the line shows below it while it changes.
PlayerSheetFrame {
    id: sheet
    objectName: "subtitleStyleSheet"

    // The player page's view, when the page opened the sheet: the subtitles rest in its
    // picture's text area rather than at the bottom of the screen.
    property var pageView: null
    readonly property var subtitleArea: pageView ? pageView.subtitleLayout : null

    icon: "subtitles"
    title: qsTrId("player.subtitleStyle.title")
    lift: subtitleArea && subtitleArea.visible
          ? style.lift(height, 1, subtitleArea.areaBottom, subtitleArea.areaHeight)
          : style.lift(height, 1, 0, height)

    SubtitleStyleSheetModel { id: style }

    SubtitleStyleControl {
        width: parent.width
        focus: true
        icon: "format_size"
        label: qsTrId("player.subtitleStyle.fontSize")
        slider: "font"
        model: style
        value: style.fontScale
        from: 0.5; to: 2.0; stepSize: 0.05
        valueText: style.fontScaleText
        onFocusGained: (item) => sheet.ensureVisible(item)
    }
    SubtitleStyleControl {
        width: parent.width
        icon: "vertical_align_bottom"
        label: qsTrId("player.subtitleStyle.verticalPosition")
        slider: "position"
        model: style
        value: style.verticalPosition
        from: 0; to: 0.3; stepSize: 0.01
        valueText: style.verticalPositionText
        onFocusGained: (item) => sheet.ensureVisible(item)
    }
    SubtitleStyleControl {
        id: delayBlock
        width: parent.width
        icon: "timer"
        label: qsTrId("player.subtitleStyle.subtitleDelay")
        slider: "delay"
        model: style
        value: style.delayMs
        from: -10000; to: 10000; stepSize: 100
        valueText: style.delayText
        hint: qsTrId("player.subtitleStyle.delayHint")
        onFocusGained: (item) => sheet.ensureVisible(item)
        readonly property real chipWidth: (width - 12) / 3
        SheetChip {
            objectName: "styleDelayMinus"
            width: delayBlock.chipWidth
            label: "-1.0s"
            onActivated: style.delayChip(-1000)
        }
        SheetChip {
            objectName: "styleDelayReset"
            width: delayBlock.chipWidth
            label: qsTrId("player.audioDelay.reset")
            onActivated: style.resetDelay()
        }
        SheetChip {
            objectName: "styleDelayPlus"
            width: delayBlock.chipWidth
            label: "+1.0s"
            onActivated: style.delayChip(1000)
        }
    }
    Item { width: 1; height: 12 }
    DialogActionButton {
        objectName: "styleRestoreDefaults"
        anchors.horizontalCenter: parent.horizontalCenter
        label: qsTrId("player.subtitleStyle.restoreDefaults")
        onPressed: style.restoreDefaults()
    }
}
