import QtQuick
import QtQuick.Controls
import Kestro

// The full-screen video player: one key item over the page's layers, bottom to top the
// picture, plain-text subtitles, the bullet comments, the loading overlay, the error view, the controls, the lone
// seek strip, the waiting card, the failure card and the exit confirmation. Cards and the
// confirmation are items in Loaders inside the key item, so keys they leave reach the page
// and nothing hidden keeps the focus. The controls never take the focus.
FocusScope {
    id: page
    objectName: "playerPage"

    property AppRoute route
    property var item

    PlayerPageController {
        id: controller
        mediaItem: page.item
        onLeaveRequested: Router.popRouteAndAbove(page.route)
        onEditSourceRequested: (sourceId) => Router.goToEditSource(sourceId)
    }

    PlayerPageView {
        id: view
        objectName: "playerPageView"
        controller: controller
        window: page.Window.window
        viewWidth: page.width
        viewHeight: page.height
        onShortcutsHelpRequested: {
            const dialog = Router.openModal("PlayerShortcutsDialog", { "rows": view.shortcutRows })
            if (dialog)
                dialog.removed.connect(page.restoreFocus)
        }
        onFocusRestoreRequested: page.restoreFocus()
        onSettingsSheetRequested: page.openSettingsSheet()
        onSubtitleSelectionRequested: page.openSubtitleDialog()
        onCommentSettingsRequested: page.openCommentSettings()
        onPlayQueueRequested: page.openSheet("PlayQueueSheet",
                                             { "selectAction": (index) => controller.playIndex(index) })
    }

    PlayerSheetOpener { id: sheets }

    // Opens one of the player's sheets as a modal route; the focus comes back when it closes.
    function openSheet(name, properties) {
        const sheet = Router.openModal(name, properties)
        if (sheet)
            sheet.removed.connect(page.restoreFocus)
        return sheet
    }
    function openSettingsSheet() {
        openSheet("PlayerSettingsSheet", {
            "fitMode": view.fitMode,
            "quarterTurns": view.quarterTurns,
            "showStats": page.showStats,
            "isLandscape": page.width >= page.height,
            "audioTrackAction": sheets.offersAudioTrack() ? () => page.openSheet("AudioTrackSheet", {}) : null,
            "videoTrackAction": sheets.offersVideoTrack() ? () => page.openSheet("VideoTrackSheet", {}) : null,
            "subtitleStyleAction": () => page.openSubtitleStyleSheet(),
            "fitModeAction": (mode) => view.setFitMode(mode),
            "rotationAction": (turns) => view.setRotation(turns),
            "showStatsAction": (show) => { page.showStats = show }
        })
    }
    // The comment settings of the item; its manual search closes it and opens the search sheet.
    function openCommentSettings() {
        const item = controller.commentSheetItem()
        openSheet("DanmakuSettingsSheet", {
            "mediaRefId": item.mediaRefId,
            "itemTitle": item.title,
            "metadata": item.metadata,
            "manualSearchAction": (keyword) => page.openSheet("DanmakuSearchSheet", {
                "keyword": keyword,
                "mediaRefId": item.mediaRefId
            })
        })
    }
    // While it stands the subtitles rest unlifted, and the sheet rises above where they are.
    function openSubtitleStyleSheet() {
        view.subtitleStyleSheetOpen = true
        const sheet = openSheet("SubtitleStyleSheet", { "pageView": view })
        if (sheet)
            sheet.removed.connect(() => { view.subtitleStyleSheetOpen = false })
        else
            view.subtitleStyleSheetOpen = false
    }
    function openSubtitleDialog() {
        const dialog = sheets.subtitleDialog()
        if (!dialog.options || dialog.options.length === 0)
            return
        openSheet("SubtitleTrackDialog", {
            "options": dialog.options,
            "focusIndex": dialog.focusIndex,
            "pickAction": (index) => sheets.pickSubtitle(index)
        })
    }
    // The statistics overlay's switch.
    property bool showStats: false

    // Not while another sheet stands: a navigation row closes its sheet and opens the next
    // one in the same turn, and that one keeps the focus.
    function restoreFocus() {
        Qt.callLater(() => {
            if (!keyItem.activeFocus && !(Router.currentRoute && Router.currentRoute.modal))
                keyItem.forceActiveFocus()
        })
    }

    Component.onCompleted: controller.attach()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Item {
        id: keyItem
        objectName: "playerKeyItem"
        anchors.fill: parent
        focus: true
        clip: true

        Keys.onPressed: (event) => {
            event.accepted = view.handleKey(event.key, event.modifiers, true, event.isAutoRepeat,
                                            event.text)
        }
        Keys.onReleased: (event) => {
            event.accepted = view.handleKey(event.key, event.modifiers, false, event.isAutoRepeat,
                                            event.text)
        }

        TapHandler {
            onSingleTapped: view.tap()
            onDoubleTapped: (eventPoint) => view.doubleTap(eventPoint.position.x)
        }

        // 1: the picture.
        TextureVideoFrame {
            objectName: "playerPicture"
            anchors.fill: parent
            hasCanvas: view.canvasActive
            canvasRect: view.canvasRect
            quarterTurns: view.quarterTurns
            zoom: view.videoScale
            Video {
                anchors.fill: parent
                viewModel: view.video
            }
        }

        // 2: plain-text subtitles.
        VideoSubtitleOverlay {
            anchors.fill: parent
            text: view.subtitleText
            layout: view.subtitleLayout
        }

        // 3: the bullet comments, only while they are on and some are loaded.
        Loader {
            anchors.fill: parent
            active: controller.commentsShown
            sourceComponent: PlayerDanmakuLayer {
                objectName: "playerDanmakuLayer"
                controller: view.controller
                position: view.controller.position
                playing: view.controller.isPlaying
                rate: view.controller.playbackSpeed
                aspectRatio: view.videoAspect
                zoomScale: view.videoScale
                videoRect: view.pictureRect
            }
        }

        // 6: the switching banner.
        Rectangle {
            objectName: "playerSwitchingBanner"
            visible: controller.switchingToTitle.length > 0
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, switchingRow.implicitWidth + 40)
            height: 56
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.75)
            Row {
                id: switchingRow
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 40)
                spacing: 12
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    running: parent.visible
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, switchingRow.parent.width - 76)
                    color: "white"
                    text: qsTrId("player.switching").arg(controller.switchingToTitle)
                    elide: Text.ElideRight
                }
            }
        }

        // 4: the statistics overlay, which the settings sheet switches.
        Loader {
            active: page.showStats
            anchors.fill: parent
            sourceComponent: PlaybackStatsOverlay {
                // Through the view: inside the overlay a bare `controller` names its own
                // property, so the page's rows (TLS, picture) would never reach it.
                controller: view.controller
                frameTiming: true
            }
        }

        // 5: the notices: the OSD fallback notice above the undecodable-video banner, below
        // the top bar while the controls show.
        Column {
            objectName: "playerStatusStrips"
            x: 24
            y: view.controlsVisible ? 128 : 24
            width: parent.width - 48
            spacing: 8
            OsdFallbackNotice {
                id: osdNotice
                subtitleSelected: sheets.subtitleSelected
                imageTrackId: sheets.undrawableImageTrackId
                subtitlePickCount: sheets.subtitlePickCount
                suppressed: controller.statusStripsSuppressed
            }
            VideoUndecodableNotice {
                id: undecodableNotice
                controller: controller
                keepShown: view.controlsVisible
                suppressed: controller.statusStripsSuppressed
            }
            PlayerNoticeBanner {
                objectName: "osdFallbackNotice"
                width: parent.width
                key: osdNotice.messageKey
                icon: "subtitles_off"
                text: osdNotice.text
            }
            PlayerNoticeBanner {
                objectName: "videoUndecodableNotice"
                width: parent.width
                key: undecodableNotice.visible ? "video-undecodable-notice" : ""
                icon: "videocam_off"
                text: undecodableNotice.text
                alert: true
            }
        }

        // 7: the loading overlay.
        Column {
            objectName: "playerLoading"
            anchors.centerIn: parent
            spacing: 12
            visible: controller.openPhase === "started"
                     ? (controller.isBuffering || controller.recoveryPhase === "reconnecting")
                       && !controller.switchingItem
                     : (controller.startupOverlay === "opening"
                        || controller.startupOverlay === "recovering")
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Text {
                objectName: "playerStageText"
                anchors.horizontalCenter: parent.horizontalCenter
                color: "white"
                font.pixelSize: 16
                text: controller.recoveryPhase === "reconnecting" ? controller.recoveryStageText
                    : controller.openPhase === "started" || controller.openingShowsBuffering
                      ? qsTrId("player.buffering") : qsTrId("player.connecting")
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: controller.openPhase !== "started"
                color: Qt.rgba(1, 1, 1, 0.6)
                text: controller.title
                elide: Text.ElideRight
            }
        }

        // 8: the error view.
        Column {
            objectName: "playerErrorView"
            anchors.centerIn: parent
            spacing: 16
            visible: controller.errorOverlayVisible
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error_outline"
                size: 48
                color: Theme.playerError
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                color: "white"
                text: controller.playbackErrorText
            }
        }

        // 9: the controls.
        PlayerControls {
            objectName: "playerControls"
            anchors.fill: parent
            visible: view.controlsShown
            view: view
            controller: controller
        }

        // 10: the skip buttons, raised above the controls and the seek strip while they show.
        Column {
            objectName: "playerSkipButtons"
            visible: view.skipIntroShown || view.skipCreditsShown
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: view.controlsVisible || view.seekStripShown ? 160 : 80
            spacing: 12
            SkipButton {
                objectName: "playerSkipIntro"
                anchors.right: parent.right
                visible: view.skipIntroShown
                label: qsTrId("player.skipIntro")
                focused: view.focusLayer === 3 && view.skipIndex === 0
                onTapped: view.skipIntro()
            }
            SkipButton {
                objectName: "playerSkipCredits"
                anchors.right: parent.right
                visible: view.skipCreditsShown
                label: view.skipCreditsPlaysNext ? qsTrId("player.nextEpisode")
                                                 : qsTrId("player.skipCredits")
                focused: view.focusLayer === 3 && view.skipIndex === (view.skipIntroShown ? 1 : 0)
                onTapped: view.skipCredits()
            }
        }

        // 11: the lone seek strip.
        Item {
            objectName: "playerSeekStrip"
            visible: view.seekStripShown
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 72
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.7) }
                }
            }
            Column {
                x: 16
                width: parent.width - 32
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                PlayerSeekBar {
                    width: parent.width
                    progress: view.progress
                    buffered: view.buffered
                    onInteraction: view.seekStripInteraction()
                    onSeekRequested: (x, w) => view.seekStripSeek(x, w)
                }
                Item {
                    width: parent.width
                    height: 20
                    Text { anchors.left: parent.left; text: view.positionText; color: "white" }
                    Text { anchors.right: parent.right; text: view.durationText; color: "white" }
                }
            }
        }

        // 12: the waiting card.
        Rectangle {
            objectName: "playerWaitingCard"
            visible: controller.openPhase === "started" ? controller.recoveryPhase === "waiting"
                                                        : controller.startupOverlay === "recoveryWaiting"
            anchors.centerIn: parent
            width: waitingText.implicitWidth + 48
            height: 88
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.75)
            Column {
                anchors.centerIn: parent
                spacing: 6
                Text {
                    id: waitingText
                    color: "white"
                    text: controller.probing ? qsTrId("player.checkingServer")
                                             : qsTrId("player.retryCountdown").arg(controller.retryCountdown)
                }
                Text {
                    visible: !controller.probing
                    color: Qt.rgba(1, 1, 1, 0.7)
                    text: qsTrId("player.tapToRetry")
                }
            }
            TapHandler { enabled: !controller.probing; onTapped: controller.retryNow() }
        }

        // 13, 14: the certificate card, or the recovery-failed card; the credentials card or
        // the open-failed card.
        Loader {
            id: failureCard
            anchors.fill: parent
            active: controller.certificateCardSlot !== "" || controller.credentialCardShown
                    || controller.startupOverlay === "openFailed" || controller.recoveryPhase === "failed"
            onActiveChanged: if (!active) page.restoreFocus()
            sourceComponent: controller.certificateCardSlot !== "" ? certificateCard
                           : controller.credentialCardShown ? credentialsCard : failedCard
        }
        Component {
            id: certificateCard
            ExitConfirmDialog {
                objectName: "playerCertificateCard"
                anchors.centerIn: parent
                title: qsTrId("player.openFailure.certificateTitle")
                message: controller.certificateMessage
                cancelLabel: qsTrId("common.retry")
                confirmLabel: qsTrId("player.openFailure.back")
                cancelAction: () => controller.certificateCardSlot === "recoveryFailed"
                                    ? controller.retryNow() : controller.retryOpen()
                confirmAction: () => controller.closePlayer()
                Component.onCompleted: forceActiveFocus()
            }
        }
        Component {
            id: credentialsCard
            CredentialFailureCard {
                objectName: "playerCredentialsCard"
                anchors.fill: parent
                sourceId: controller.sourceId
                status: controller.credentialStatus
                isMediaServer: controller.credentialSourceIsMediaServer
                title: qsTrId("player.openFailure.credentialsTitle")
                detail: qsTrId("player.openFailure.credentialsBody")
                ownFocusScope: true
                reenterAction: () => controller.reenterCredentials()
                retryAction: () => controller.retryOpen()
                backAction: () => controller.closePlayer()
                Component.onCompleted: takeFocus()
            }
        }
        Component {
            id: failedCard
            ExitConfirmDialog {
                objectName: "playerFailureCard"
                anchors.centerIn: parent
                title: controller.recoveryPhase === "failed" ? qsTrId("player.playbackStopped")
                                                             : controller.failureTitle
                message: controller.recoveryPhase === "failed" ? controller.recoveryFailureText
                                                               : controller.failureMessage
                cancelLabel: controller.recoveryPhase === "failed" || controller.failureCanRetry
                             ? qsTrId("common.retry") : ""
                confirmLabel: qsTrId("player.exit")
                cancelAction: () => controller.recoveryPhase === "failed" ? controller.retryNow()
                                                                         : controller.retryOpen()
                confirmAction: () => controller.closePlayer()
                Component.onCompleted: forceActiveFocus()
            }
        }

        // 16: the exit confirmation.
        Loader {
            id: exitConfirmation
            anchors.fill: parent
            active: controller.exitConfirmVisible
            onActiveChanged: if (!active) page.restoreFocus()
            sourceComponent: ExitConfirmDialog {
                objectName: "playerExitConfirmation"
                anchors.centerIn: parent
                title: qsTrId("player.exitPlayer")
                message: qsTrId("player.exitMessage")
                cancelLabel: qsTrId("player.cancel")
                confirmLabel: qsTrId("player.exit")
                cancelAction: () => controller.hideExitConfirmation()
                confirmAction: () => controller.closePlayer()
                Component.onCompleted: forceActiveFocus()
            }
        }
    }
}
