import QtQuick
import Kestro

// The live page's bottom panel: the current channel's lines, and above them on demand the
// auto-switch timeout, the playlist's refresh row and the statistics switch. The arrow and
// select keys move through its zones (SourceSwitcherModel); back keys and the keys it does not
// use go on to the page.
FocusScope {
    id: switcher

    // The page's inputs.
    // The current LiveChannel (or its map); null without one.
    property var channel: null
    property int currentSourceIndex: 0
    // The attached playlist adapter's status notifier, or null.
    property QtObject playlistStatus: null
    // The page's playlist reload, or null.
    property LivePlaylistRefresh refresh: null
    // A line URL to its status name ("unreachable", "stalling", "dropped").
    property var lineStatuses: ({})
    property bool showStats: false

    // The viewer chose a line; the panel stays open.
    signal sourceSelected(int index)
    signal autoSwitchTimeoutChanged(int seconds)
    // The viewer turned the statistics on or off.
    signal showStatsToggled(bool shown)

    readonly property alias switcherModel: zones
    readonly property int buttonMinWidth: zones.buttonMinWidth(Window.width)
    readonly property int buttonFontSize: zones.buttonFontSize(Window.width)

    TVFocusTraversal.root: true
    implicitHeight: column.implicitHeight
    clip: false

    SourceSwitcherModel {
        id: zones
        channel: switcher.channel
        currentSourceIndex: switcher.currentSourceIndex
        playlistStatus: switcher.playlistStatus
        refresh: switcher.refresh
        lineStatuses: switcher.lineStatuses
        showStats: switcher.showStats
        onSourceSelected: (index) => switcher.sourceSelected(index)
        onAutoSwitchTimeoutChanged: (seconds) => switcher.autoSwitchTimeoutChanged(seconds)
        onShowStatsToggled: (shown) => switcher.showStatsToggled(shown)
    }

    Keys.onPressed: (event) => {
        event.accepted = zones.handleKey(event.key, event.isAutoRepeat)
    }

    function scrollToCurrentLine() {
        if (zones.lineCount === 0 || lines.width <= 0)
            return
        const target = switcher.currentSourceIndex * (switcher.buttonMinWidth + 8)
        scroll.to = Math.max(0, Math.min(target, lines.contentWidth - lines.width))
        scroll.restart()
    }

    onCurrentSourceIndexChanged: Qt.callLater(switcher.scrollToCurrentLine)
    Component.onCompleted: {
        slide.start()
        Qt.callLater(() => {
            switcher.forceActiveFocus()
            switcher.scrollToCurrentLine()
        })
    }

    Column {
        id: column
        width: parent.width
        anchors.bottom: parent.bottom
        transform: Translate { id: offset; y: column.height }

        NumberAnimation {
            id: slide
            target: offset
            property: "y"
            from: column.height
            to: 0
            duration: 200
            easing.type: Easing.OutCubic
        }

        Item {
            width: parent.width
            height: panel.visible ? panel.height + 12 : 0

            Rectangle {
                id: panel
                objectName: "switcher-panel"
                visible: zones.panelOpen
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 32, 640)
                height: panelContent.implicitHeight + 40
                radius: 16
                color: Qt.rgba(0, 0, 0, 0.9)

                Column {
                    id: panelContent
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 14

                    Item {
                        objectName: "switcher-refresh-row"
                        visible: zones.refreshRowShown
                        width: parent.width
                        height: visible ? Math.max(captions.implicitHeight, refreshButton.height) : 0

                        Column {
                            id: captions
                            anchors.left: parent.left
                            anchors.right: refreshButton.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                objectName: "switcher-freshness"
                                width: parent.width
                                elide: Text.ElideRight
                                text: zones.freshnessText
                                color: Theme.textSecondary
                                font.pixelSize: 14
                            }
                            Text {
                                objectName: "switcher-status-detail"
                                visible: text.length > 0
                                width: parent.width
                                elide: Text.ElideRight
                                text: zones.statusDetail
                                color: zones.statusDetailIsError ? Theme.errorSoft : Theme.textTertiary
                                font.pixelSize: 12
                            }
                        }
                        SwitcherPill {
                            id: refreshButton
                            objectName: "refresh-playlist"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            keyFocused: zones.zone === "refresh"
                            busy: zones.refreshBusy
                            icon: "refresh"
                            text: zones.refreshBusy ? qsTrId("m3u8.refresh.refreshing")
                                                    : qsTrId("m3u8.refresh.refreshNow")
                            onTapped: zones.tapRefresh()
                        }
                    }

                    Text {
                        text: qsTrId("m3u8.livePlayer.autoSwitchTimeout")
                        color: Theme.textPrimary
                        font.pixelSize: 15
                        font.bold: true
                    }

                    Flow {
                        width: parent.width
                        spacing: 12
                        Repeater {
                            model: zones.options
                            SwitcherPill {
                                required property var modelData
                                required property int index
                                objectName: "timeout-option-" + modelData.seconds
                                active: modelData.checked
                                keyFocused: zones.zone === "timeoutOptions" && zones.optionIndex === index
                                icon: modelData.checked ? "check" : ""
                                text: modelData.text
                                onTapped: zones.tapOption(modelData.seconds)
                            }
                        }
                    }

                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: qsTrId("m3u8.livePlayer.autoSwitchTimeoutHint")
                        color: Theme.textTertiary
                        font.pixelSize: 12
                    }

                    Item {
                        width: parent.width
                        height: statsPill.height
                        Text {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTrId("player.stats.playbackStats")
                            color: Theme.textPrimary
                            font.pixelSize: 15
                            font.bold: true
                        }
                        SwitcherPill {
                            id: statsPill
                            objectName: "switcher-stats"
                            anchors.right: parent.right
                            active: switcher.showStats
                            keyFocused: zones.zone === "stats"
                            icon: switcher.showStats ? "visibility" : "visibility_off"
                            text: switcher.showStats ? qsTrId("common.enabled") : qsTrId("common.disabled")
                            widthText: switcher.showStats ? qsTrId("common.disabled") : qsTrId("common.enabled")
                            onTapped: zones.tapStats()
                        }
                    }
                }
            }
        }

        // The bar: the lines and the settings button over a shade that fades upwards.
        Rectangle {
            objectName: "switcher-bar"
            width: parent.width
            height: 48 + 32
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0) }
                GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.6) }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
            }

            ListView {
                id: lines
                objectName: "switcher-lines"
                visible: zones.lineCount > 0
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: settingsButton.x - 12 - x
                height: 48
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: zones.lines
                onWidthChanged: Qt.callLater(switcher.scrollToCurrentLine)

                NumberAnimation {
                    id: scroll
                    target: lines
                    property: "contentX"
                    duration: 200
                    easing.type: Easing.OutCubic
                }

                delegate: Rectangle {
                    id: lineButton
                    required property var modelData
                    required property int index
                    readonly property bool dimmed: !modelData.selected && modelData.status.length > 0
                    objectName: "line-button-" + index
                    width: Math.max(switcher.buttonMinWidth, row.implicitWidth + 28)
                    height: 48
                    radius: 12
                    scale: tap.pressed ? 0.95 : 1
                    color: modelData.selected ? Theme.success
                           : Qt.rgba(1, 1, 1, dimmed ? 0.07 : 0.15)
                    border.width: modelData.selected ? 0 : 1
                    border.color: Qt.rgba(1, 1, 1, 0.2)

                    Behavior on scale { NumberAnimation { duration: 100 } }

                    Row {
                        id: row
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: lineButton.modelData.label
                            color: lineButton.modelData.selected ? Theme.white
                                   : Qt.rgba(1, 1, 1, lineButton.dimmed ? 0.45 : 0.85)
                            font.pixelSize: switcher.buttonFontSize
                            font.bold: lineButton.modelData.selected
                        }
                        Text {
                            objectName: "line-status-" + lineButton.modelData.status
                            visible: lineButton.modelData.status.length > 0
                            anchors.verticalCenter: parent.verticalCenter
                            text: lineButton.modelData.statusLabel
                            font.pixelSize: Math.round(switcher.buttonFontSize * 0.7)
                            color: lineButton.modelData.selected ? Qt.rgba(1, 1, 1, 0.7)
                                   : lineButton.modelData.status === "unreachable" ? Theme.errorSoft
                                   : lineButton.modelData.status === "stalling" ? Theme.warning
                                   : Theme.liveLineDropped
                        }
                        Icon {
                            visible: lineButton.modelData.selected
                            anchors.verticalCenter: parent.verticalCenter
                            name: "check"
                            size: switcher.buttonFontSize
                            color: Theme.white
                        }
                    }

                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        onClicked: zones.tapSource(lineButton.index)
                    }
                }
            }

            Text {
                objectName: "switcher-no-sources"
                visible: zones.lineCount === 0
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                width: settingsButton.x - 12 - x
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("m3u8.livePlayer.noSourcesAvailable")
                color: Theme.textSecondary
                font.pixelSize: 15
            }

            SwitcherPill {
                id: settingsButton
                objectName: "switcher-settings"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 48
                radius: 24
                glyphSize: 22
                active: zones.panelOpen
                keyFocused: zones.zone === "settings"
                icon: "settings"
                onTapped: zones.tapSettings()
            }
        }
    }
}
