import QtQuick
import QtQuick.Controls
import Kestro

// The live player: one key item over the page's layers, bottom to top the picture, the
// blocking panel, the wait and buffering indicators, the title bar, the notices, the paused
// banner, the two buttons, the source switcher, the channel list, the exit question and the
// statistics. Overlays are items in Loaders inside the key item, so keys they leave reach the
// page. Every decision is the model's.
FocusScope {
    id: page
    objectName: "livePlayerPage"

    property AppRoute route
    property string sourceId
    property var channelGroups
    property int initialChannelIndex: 0
    property int initialGroupIndex: 0
    property var httpHeaders
    property string epgUrl
    property var playlistRevision

    LivePlayerPageModel {
        id: model
        objectName: "livePlayerPageModel"
        sourceId: page.sourceId
        channelGroups: page.channelGroups
        initialChannelIndex: page.initialChannelIndex
        initialGroupIndex: page.initialGroupIndex
        httpHeaders: page.httpHeaders ? page.httpHeaders : ({})
        epgUrl: page.epgUrl
        playlistRevision: page.playlistRevision
        onFocusRequested: page.restoreFocus()
        onLeaveRequested: {
            if (page.route)
                Router.popRouteAndAbove(page.route)
        }
    }

    // The page starts after its first frame.
    Component.onCompleted: Qt.callLater(model.start)

    function restoreFocus() {
        Qt.callLater(() => {
            if (model.overlay === "none" && !keyItem.activeFocus)
                keyItem.forceActiveFocus()
        })
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Item {
        id: keyItem
        objectName: "liveKeyItem"
        anchors.fill: parent
        focus: true
        clip: true

        Keys.onPressed: (event) => {
            // Back in the channel list clears its search first.
            if (model.overlay === "channelList" && channelList.item && model.isBackKey(event.key)
                    && channelList.item.handleBack()) {
                event.accepted = true
                return
            }
            event.accepted = model.handleKey(event.key, event.modifiers, true, event.isAutoRepeat)
        }
        Keys.onReleased: (event) => {
            event.accepted = model.handleKey(event.key, event.modifiers, false, event.isAutoRepeat)
        }

        TapHandler {
            onSingleTapped: model.tap()
        }
        DragHandler {
            id: pan
            target: null
            onActiveChanged: {
                if (active)
                    model.panStart()
                else
                    model.panEnd(centroid.velocity.x, centroid.velocity.y)
            }
        }

        // 1: the picture.
        TextureVideoFrame {
            objectName: "livePicture"
            anchors.fill: parent
            Video {
                anchors.fill: parent
                viewModel: model.video
            }
        }

        // 2: the blocking panel.
        Loader {
            id: blockingPanel
            anchors.centerIn: parent
            active: model.owner === "ScreenOwner.blockingRecovery"
            onActiveChanged: if (!active) page.restoreFocus()
            sourceComponent: Column {
                objectName: "liveBlockingPanel"
                spacing: 12
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "cloud_off"
                    size: 48
                    color: "white"
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: "white"
                    font.bold: true
                    text: model.blockingMessage
                }
                Text {
                    objectName: "liveBlockingDetail"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: text.length > 0
                    width: Math.min(implicitWidth, page.width - 96)
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: 12
                    maximumLineCount: 3
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    text: model.blockingDetail
                }
                Button {
                    objectName: "liveRetryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTrId("common.retry")
                    focus: true
                    onClicked: model.retryNow()
                    Component.onCompleted: forceActiveFocus()
                }
            }
        }

        // 3: the wait indicator.
        Column {
            objectName: "liveWaitIndicator"
            anchors.centerIn: parent
            spacing: 12
            visible: model.waiting
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                color: "white"
                text: model.reconnectText
            }
        }

        // 4: the buffering indicator.
        Column {
            objectName: "liveBufferingIndicator"
            anchors.centerIn: parent
            spacing: 12
            visible: model.bufferingShown
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                color: "white"
                text: model.bufferingText
            }
        }

        // 5: the title bar.
        Item {
            objectName: "liveTitleBar"
            visible: model.controlsVisible || model.overlay !== "none"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 56
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.7) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            TapHandler { onTapped: model.titleBarTapped() }
            Row {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 16
                spacing: 12
                Item {
                    objectName: "liveBackButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    ToolTip.text: qsTrId("m3u8.livePlayer.exit")
                    ToolTip.visible: liveBackButtonHover.hovered
                    Icon {
                        anchors.centerIn: parent
                        name: "arrow_back"
                        size: 24
                        color: "white"
                    }
                    HoverHandler { id: liveBackButtonHover }
                    TapHandler { onTapped: model.exitPlayer() }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: model.hasChannel
                    width: parent.width - 200
                    Text {
                        objectName: "liveChannelName"
                        width: parent.width
                        color: "white"
                        font.bold: true
                        elide: Text.ElideRight
                        text: model.channelName
                    }
                    Text {
                        objectName: "liveProgrammeLine"
                        width: parent.width
                        visible: text.length > 0
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        text: model.programmeLine
                    }
                }
                Text {
                    objectName: "liveResolutionBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: model.hasChannel && text.length > 0
                    color: "white"
                    text: model.resolutionLabel
                }
                Text {
                    objectName: "liveLineBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: model.hasChannel && text.length > 0
                    color: "white"
                    text: model.lineBadge
                }
            }
        }

        // 6: the top strips: the notice and the undecodable-picture notice.
        Column {
            objectName: "live-top-strips"
            x: 24
            y: 64
            width: parent.width - 48
            spacing: 8
            Rectangle {
                objectName: "liveNotice"
                visible: model.notice.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(520, noticeText.implicitWidth + 32)
                height: noticeText.height + 16
                radius: 8
                color: Qt.rgba(0, 0, 0, 0.75)
                Text {
                    id: noticeText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 488)
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: model.notice
                }
            }
            VideoUndecodableNotice {
                id: undecodableNotice
                controller: model
                keepShown: model.controlsVisible
                suppressed: model.owner !== "ScreenOwner.playback" || model.overlay !== "none"
                            || model.waiting || model.paused
            }
            PlayerNoticeBanner {
                objectName: "live-video-undecodable-notice"
                width: parent.width
                key: undecodableNotice.visible ? "video-undecodable-notice" : ""
                icon: "videocam_off"
                text: undecodableNotice.text
                alert: true
            }
        }

        // 7: the paused banner.
        Rectangle {
            objectName: "livePausedBanner"
            visible: model.paused
            anchors.centerIn: parent
            width: Math.min(520, pausedText.implicitWidth + 72)
            height: 56
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.75)
            Row {
                anchors.centerIn: parent
                spacing: 12
                Icon { name: "pause"; size: 24; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    id: pausedText
                    anchors.verticalCenter: parent.verticalCenter
                    color: "white"
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: qsTrId("m3u8.livePlayer.paused") + " · " + qsTrId("m3u8.livePlayer.tapReturnLive")
                }
            }
        }

        // 8, 9: the channel list and source buttons.
        Item {
            objectName: "liveChannelListButton"
            visible: model.controlsVisible && model.overlay === "none"
            x: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            width: 40
            height: 40
            ToolTip.text: qsTrId("m3u8.livePlayer.channelList")
            ToolTip.visible: liveChannelListButtonHover.hovered
            Icon {
                anchors.centerIn: parent
                name: "list"
                size: 24
                color: "white"
            }
            HoverHandler { id: liveChannelListButtonHover }
            TapHandler { onTapped: model.openChannelList() }
        }
        Item {
            objectName: "liveSourceButton"
            visible: model.controlsVisible && model.overlay === "none"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            width: 40
            height: 40
            ToolTip.text: model.lineButtonText
            ToolTip.visible: liveSourceButtonHover.hovered
            Icon {
                anchors.centerIn: parent
                name: "swap_horiz"
                size: 24
                color: "white"
            }
            HoverHandler { id: liveSourceButtonHover }
            TapHandler { onTapped: model.openSourceSwitcher() }
        }

        // 10: the source switcher.
        Loader {
            id: sourceSwitcher
            objectName: "live-source-switcher"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            active: model.overlay === "sourceSwitcher"
            onActiveChanged: if (!active) page.restoreFocus()
            sourceComponent: BottomSourceSwitcher {
                channel: model.currentChannel
                currentSourceIndex: model.lineIndex
                playlistStatus: model.playlistStatus
                refresh: model.playlistRefresh
                lineStatuses: model.lineStatuses
                showStats: model.showStats
                onSourceSelected: (index) => model.selectSourceKeepMenu(index)
                onAutoSwitchTimeoutChanged: (seconds) => model.setAutoSwitchTimeout(seconds)
                onShowStatsToggled: (shown) => model.setShowStats(shown)
            }
        }

        // 11: the channel list.
        Loader {
            id: channelList
            objectName: "live-channel-list"
            anchors.left: parent.left
            y: 56
            height: parent.height - 56
            active: model.overlay === "channelList"
            onActiveChanged: if (!active) page.restoreFocus()
            sourceComponent: ChannelListOverlay {
                height: channelList.height
                groups: model.groups
                currentGroupIndex: model.groupIndex
                playingIndex: model.playingIndex
                nowTitle: model.nowTitle
                onChannelSelected: (group, channel) => model.selectChannel(group, channel)
            }
        }

        // 12: the exit question.
        Loader {
            id: exitConfirmation
            anchors.fill: parent
            active: model.overlay === "exitConfirm"
            onActiveChanged: if (!active) page.restoreFocus()
            sourceComponent: ExitConfirmDialog {
                objectName: "liveExitConfirmation"
                anchors.centerIn: parent
                title: qsTrId("m3u8.livePlayer.exitPlayer")
                message: qsTrId("m3u8.livePlayer.exitMessage")
                cancelLabel: qsTrId("m3u8.livePlayer.cancel")
                confirmLabel: qsTrId("m3u8.livePlayer.exit")
                cancelAction: () => model.closeOverlay()
                confirmAction: () => model.exitPlayer()
                Component.onCompleted: forceActiveFocus()
            }
        }

        // 13: the statistics.
        Loader {
            objectName: "live-stats"
            active: model.statsShown
            anchors.fill: parent
            sourceComponent: PlaybackStatsOverlay {
                controller: model
                frameTiming: false
            }
        }
    }
}
