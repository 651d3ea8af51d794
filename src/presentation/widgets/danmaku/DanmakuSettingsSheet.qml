import QtQuick
import Kestro

// The bullet comment settings of the playing item: the switch in the header (the first focus),
// the kinds shown, the area, keeping above the subtitles, opacity, size and speed, the item's
// binding to a comment-server episode and the loading log. Every change goes to its holder at
// once. Manual search closes this sheet and hands the keyword to the page, which opens the
// search sheet.
PlayerSheetFrame {
    id: sheet
    objectName: "danmakuSettingsSheet"

    // From the page: the item's media-ref id ("" without a source id or path), title, metadata.
    property string mediaRefId
    property string itemTitle
    property var metadata: ({})
    property var manualSearchAction: null

    icon: "comment"
    title: qsTrId("danmaku.settings.title")

    DanmakuSettingsSheetModel {
        id: settings
        mediaRefId: sheet.mediaRefId
        title: sheet.itemTitle
        metadata: sheet.metadata || ({})
    }

    function manualSearch() {
        const keyword = settings.searchKeyword()
        sheet.close()
        if (sheet.manualSearchAction)
            sheet.manualSearchAction(keyword)
    }

    component Switch: Rectangle {
        property bool on
        width: 40
        height: 22
        radius: 11
        color: on ? Theme.playerAccent : Qt.rgba(1, 1, 1, 0.2)
        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 2
            x: parent.on ? parent.width - width - 2 : 2
            color: "white"
        }
    }

    // A kind chip: its icon and label, amber while its kind shows.
    component ChipToggle: TVFocusable {
        id: chip
        property string icon
        property string label
        property bool selected
        focusScale: 1.05
        borderRadius: 8
        borderWidth: 3
        animationDuration: 200
        Item { width: chipRow.implicitWidth + 24; height: 36 }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: chip.selected ? Qt.rgba(1, 0.757, 0.027, 0.15) : Qt.rgba(1, 1, 1, 0.08)
            border.width: chip.selected ? 1 : 0
            border.color: Theme.playerAccent
        }
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            Icon {
                name: chip.icon
                size: 18
                color: chip.selected ? Theme.playerAccent : "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: chip.label
                color: chip.selected ? Theme.playerAccent : "white"
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // A labelled slider row: the row is the focus stop, Left and Right step the value.
    component SliderRow: Row {
        id: sliderRow
        property string slider
        property string label
        property real value
        property real from
        property real to
        property string valueText
        spacing: 8
        Text {
            width: 70
            anchors.verticalCenter: parent.verticalCenter
            text: sliderRow.label
            color: "white"
            font.pixelSize: 14
        }
        SheetSlider {
            objectName: "danmakuSlider_" + sliderRow.slider
            width: sliderRow.width - 70 - 42 - 16
            value: sliderRow.value
            from: sliderRow.from
            to: sliderRow.to
            stepSize: (sliderRow.to - sliderRow.from) / 20
            keyStep: (direction) => settings.sliderKey(sliderRow.slider, direction)
            onDragged: (value) => settings.drag(sliderRow.slider, value)
            onFocusGained: sheet.ensureVisible(sliderRow)
        }
        Text {
            objectName: "danmakuValue_" + sliderRow.slider
            width: 42
            anchors.verticalCenter: parent.verticalCenter
            text: sliderRow.valueText
            color: Theme.playerAccent
            font.pixelSize: 14
            font.family: "monospace"
            horizontalAlignment: Text.AlignRight
        }
    }

    // A bordered action of the binding card: amber, or red for a destructive one.
    component BindingAction: TVFocusable {
        id: action
        property string icon
        property string label
        property bool danger: false
        readonly property color tint: danger ? Theme.playerError : Theme.playerAccent
        focusScale: 1.05
        borderRadius: 8
        borderWidth: 3
        animationDuration: 200
        Item { width: actionRow.implicitWidth + 24; height: 36 }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: action.tint
        }
        Row {
            id: actionRow
            anchors.centerIn: parent
            spacing: 4
            Icon { name: action.icon; size: 18; color: action.tint; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: action.label
                color: action.tint
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    headerControl: Component {
        TVFocusable {
            objectName: "danmakuSwitch"
            focus: true
            focusScale: 1.05
            borderRadius: 11
            borderWidth: 3
            animationDuration: 200
            onSelect: settings.setEnabled(!settings.enabled)
            Switch { on: settings.enabled }
        }
    }

    SheetSection { text: qsTrId("danmaku.settings.scrolling") }
    Row {
        spacing: 8
        ChipToggle {
            objectName: "danmakuKindScrolling"
            icon: "arrow_forward"
            label: qsTrId("danmaku.settings.scrolling")
            selected: settings.showScrolling
            onSelect: settings.toggleKind("scrolling")
        }
        ChipToggle {
            objectName: "danmakuKindTop"
            icon: "vertical_align_top"
            label: qsTrId("danmaku.settings.topFixed")
            selected: settings.showTop
            onSelect: settings.toggleKind("top")
        }
        ChipToggle {
            objectName: "danmakuKindBottom"
            icon: "vertical_align_bottom"
            label: qsTrId("danmaku.settings.bottomFixed")
            selected: settings.showBottom
            onSelect: settings.toggleKind("bottom")
        }
    }

    Row {
        id: areaRow
        width: parent.width
        spacing: 8
        Text {
            width: 70
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("danmaku.settings.displayArea")
            color: "white"
            font.pixelSize: 14
        }
        Repeater {
            model: ["1/4", "1/2", "3/4", qsTrId("danmaku.settings.full")]
            SheetChip {
                required property int index
                required property string modelData
                objectName: "danmakuArea" + index
                minWidth: (areaRow.width - 70 - 32) / 4
                label: modelData
                selected: settings.areaIndex === index
                onActivated: settings.setArea(index)
            }
        }
    }

    SheetRow {
        objectName: "danmakuAvoidSubtitles"
        width: parent.width
        icon: "subtitles"
        title: qsTrId("danmaku.settings.avoidSubtitles")
        note: qsTrId("danmaku.settings.avoidSubtitlesHint")
        hasSwitch: true
        switchOn: settings.avoidSubtitles
        onActivated: settings.setAvoidSubtitles(!settings.avoidSubtitles)
    }

    SliderRow {
        width: parent.width
        slider: "opacity"
        label: qsTrId("danmaku.settings.opacity")
        value: settings.opacity
        from: 0.1; to: 1.0
        valueText: settings.opacityText
    }
    SliderRow {
        width: parent.width
        slider: "fontScale"
        label: qsTrId("danmaku.settings.fontSize")
        value: settings.fontScale
        from: 0.5; to: 2.0
        valueText: settings.fontScaleText
    }
    SliderRow {
        width: parent.width
        slider: "speed"
        label: qsTrId("danmaku.settings.speed")
        value: settings.speed
        from: 0.5; to: 2.0
        valueText: settings.speedText
    }

    // The binding card.
    Rectangle {
        objectName: "danmakuBindingCard"
        width: parent.width
        height: card.implicitHeight + 24
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.06)
        Column {
            id: card
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            Row {
                width: parent.width
                spacing: 8
                Icon {
                    name: settings.matched ? "check_circle" : "help_outline"
                    size: 22
                    color: settings.matched ? Theme.success : Qt.rgba(1, 1, 1, 0.5)
                }
                Column {
                    width: parent.width - 30
                    Text {
                        text: qsTrId("danmaku.binding.currentMatch")
                        color: Qt.rgba(1, 1, 1, 0.6)
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "danmakuMatchText"
                        width: parent.width
                        text: settings.matchText
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
            TVFocusable {
                objectName: "danmakuEpisodeId"
                visible: settings.matched
                focusScale: 1.02
                borderRadius: 6
                borderWidth: 2
                animationDuration: 200
                onSelect: settings.copyEpisodeId()
                Row {
                    spacing: 6
                    Text {
                        text: qsTrId("danmaku.binding.episodeId") + ": " + settings.episodeIdText
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 13
                        font.family: "monospace"
                    }
                    Icon { name: "content_copy"; size: 16; color: Qt.rgba(1, 1, 1, 0.7) }
                }
            }
            Row {
                visible: sheet.mediaRefId.length > 0
                spacing: 8
                BindingAction {
                    objectName: "danmakuResearch"
                    icon: "refresh"
                    label: qsTrId("danmaku.binding.reSearch")
                    onSelect: settings.research()
                }
                BindingAction {
                    objectName: "danmakuManualSearch"
                    icon: "search"
                    label: qsTrId("danmaku.binding.manualSearch")
                    onSelect: sheet.manualSearch()
                }
            }
            BindingAction {
                objectName: "danmakuUnbind"
                visible: sheet.mediaRefId.length > 0 && settings.matched
                icon: "link_off"
                label: qsTrId("danmaku.binding.unbind")
                danger: true
                onSelect: settings.unbind()
            }
        }
    }

    // The loading log, when there is one.
    Column {
        objectName: "danmakuLog"
        visible: settings.logLines.length > 0
        width: parent.width
        spacing: 4
        Row {
            spacing: 8
            SheetSection { text: "Log" }
            TVFocusable {
                objectName: "danmakuCopyLog"
                anchors.bottom: parent.bottom
                focusScale: 1.05
                borderRadius: 6
                borderWidth: 2
                animationDuration: 200
                onSelect: settings.copyLog()
                Icon { name: "content_copy"; size: 18; color: Qt.rgba(1, 1, 1, 0.7) }
            }
        }
        Flickable {
            width: parent.width
            height: Math.min(120, logColumn.implicitHeight + 12)
            contentHeight: logColumn.implicitHeight + 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Rectangle {
                width: parent.width
                height: Math.max(parent.height, logColumn.implicitHeight + 12)
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.04)
            }
            Column {
                id: logColumn
                x: 8
                y: 6
                width: parent.width - 16
                Repeater {
                    model: settings.logLines
                    Text {
                        required property var modelData
                        width: logColumn.width
                        text: modelData.text
                        textFormat: Text.PlainText
                        color: modelData.error ? Theme.playerError : Qt.rgba(1, 1, 1, 0.6)
                        font.pixelSize: 11
                        font.family: "monospace"
                        wrapMode: Text.WrapAnywhere
                    }
                }
            }
        }
    }
}
