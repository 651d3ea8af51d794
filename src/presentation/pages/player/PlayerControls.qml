import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestro

// The controls layer: the top bar (back, title, queue position), the centre transport and the
// bottom seek bar with its times. A pure view of the page: every button calls into `view`,
// and the focus ring is drawn from the page's marker, never from the keyboard focus.
Item {
    id: controls

    property PlayerPageView view
    property PlayerPageController controller

    readonly property PlayerItemActions actions: view.actions
    readonly property bool queueNav: controller.hasNext || controller.hasPrevious
    readonly property real factor: Math.max(0.65, Math.min(1.0, width / (queueNav ? 424 : 288)))

    // A pointer tap on a control takes the press for itself, so that the page's tap (which
    // shows or hides the controls) does not run too; the control's action runs as select on it
    // would, the control named as the key marker names it. It lies over the control's icon and
    // text. A dimmed control takes its tap and does nothing with it.
    component ControlTap: MouseArea {
        property int markerLayer
        property int markerIndex
        property bool active: true
        anchors.fill: parent
        onClicked: {
            if (active)
                controls.view.tapControl(markerLayer, markerIndex)
        }
    }

    component RoundButton: Rectangle {
        id: round
        property string icon
        property real diameter: 56
        property bool focused: false
        property bool active: true
        property int markerLayer: 1
        property int markerIndex
        implicitWidth: Math.round(diameter)
        implicitHeight: implicitWidth
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.12)
        border.width: focused ? 2 : 0
        border.color: "white"
        Icon {
            anchors.centerIn: parent
            name: round.icon
            size: Math.round(round.diameter * 0.58)
            color: round.active ? "white" : Qt.rgba(1, 1, 1, 0.38)
        }
        ControlTap {
            markerLayer: round.markerLayer
            markerIndex: round.markerIndex
            active: round.active
        }
    }

    // A translucent chip of the top bar or the action row, ringed while the page's marker is on
    // it.
    component Chip: Rectangle {
        id: chip
        property string icon
        property color iconColor: "white"
        property bool focused: false
        property string label
        property int markerLayer: 2
        property int markerIndex
        default property alias content: extra.data
        implicitWidth: Math.max(44, row.implicitWidth + 20)
        implicitHeight: 44
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.12)
        border.width: focused ? 2 : 0
        border.color: "white"
        Accessible.role: Accessible.Button
        Accessible.name: label
        Behavior on border.width { NumberAnimation { duration: 150 } }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.icon.length > 0
                name: chip.icon
                size: 24
                color: chip.iconColor
            }
            Row {
                id: extra
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
            }
        }
        ControlTap {
            markerLayer: chip.markerLayer
            markerIndex: chip.markerIndex
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.6) }
            GradientStop { position: 0.3; color: "transparent" }
            GradientStop { position: 0.7; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.7) }
        }
    }

    // The title takes what the shown chips leave.
    RowLayout {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        RoundButton {
            objectName: "playerBackButton"
            icon: "arrow_back"
            diameter: 44
            markerLayer: 0
            markerIndex: 0
            focused: controls.view.focusLayer === 0 && controls.view.topBarIndex === 0
        }
        Text {
            Layout.fillWidth: true
            text: controls.controller.title
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Chip {
            objectName: "playerQueueChip"
            visible: controls.controller.queuePosition.length > 0
            markerLayer: 0
            markerIndex: 1
            icon: "playlist_play"
            label: controls.controller.queuePosition
            focused: controls.view.focusLayer === 0 && controls.view.topBarIndex === 1
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: controls.controller.queuePosition
                color: "white"
            }
        }
        Chip {
            objectName: "playerMoreButton"
            visible: controls.actions.available
            markerLayer: 0
            markerIndex: 2
            icon: "more_vert"
            label: qsTrId("common.more")
            focused: controls.view.focusLayer === 0 && controls.view.topBarIndex === 2
        }
    }

    Row {
        objectName: "playerCenterControls"
        anchors.centerIn: parent
        spacing: 40 * controls.factor
        opacity: controls.controller.isBuffering ? 0 : 1
        RoundButton {
            visible: controls.queueNav
            anchors.verticalCenter: parent.verticalCenter
            icon: "skip_previous"
            diameter: 48 * controls.factor
            active: controls.controller.hasPrevious
            markerIndex: 0
            focused: controls.view.focusLayer === 1 && controls.view.centerIndex === 0
        }
        RoundButton {
            anchors.verticalCenter: parent.verticalCenter
            icon: "replay_10"
            diameter: 56 * controls.factor
            markerIndex: 1
            focused: controls.view.focusLayer === 1 && controls.view.centerIndex === 1
        }
        RoundButton {
            objectName: "playerPlayPause"
            anchors.verticalCenter: parent.verticalCenter
            icon: controls.controller.isPlaying ? "pause" : "play_arrow"
            diameter: 80 * controls.factor
            markerIndex: 2
            focused: controls.view.focusLayer === 1 && controls.view.centerIndex === 2
        }
        RoundButton {
            anchors.verticalCenter: parent.verticalCenter
            icon: "forward_10"
            diameter: 56 * controls.factor
            markerIndex: 3
            focused: controls.view.focusLayer === 1 && controls.view.centerIndex === 3
        }
        RoundButton {
            visible: controls.queueNav
            anchors.verticalCenter: parent.verticalCenter
            icon: "skip_next"
            diameter: 48 * controls.factor
            active: controls.controller.hasNext
            markerIndex: 4
            focused: controls.view.focusLayer === 1 && controls.view.centerIndex === 4
        }
    }

    Column {
        x: 16
        width: parent.width - 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 4
        Flow {
            width: parent.width
            layoutDirection: Qt.RightToLeft
            spacing: 8
            // Right to left: the row reads like, comments, subtitles, speed, settings.
            Chip {
                objectName: "playerSettingsButton"
                markerIndex: 4
                icon: "tune"
                label: qsTrId("player.playbackSettings")
                focused: controls.view.focusLayer === 2 && controls.view.bottomButtonId === 4
            }
            Chip {
                objectName: "playerSpeedChip"
                markerIndex: 3
                label: controls.view.speedText
                focused: controls.view.focusLayer === 2 && controls.view.bottomButtonId === 3
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: controls.view.speedText
                    color: "white"
                }
            }
            Chip {
                objectName: "playerSubtitleButton"
                // Without tracks it keeps its place, so the row does not shift.
                opacity: controls.view.subtitleChipShown ? 1 : 0
                enabled: controls.view.subtitleChipShown
                markerIndex: 2
                color: Qt.rgba(1, 1, 1, controls.view.subtitleOn ? 0.24 : 0.12)
                icon: controls.view.subtitleOn ? "subtitles" : "subtitles_off"
                label: qsTrId("player.subtitle")
                focused: controls.view.focusLayer === 2 && controls.view.bottomButtonId === 2
                BusyIndicator {
                    visible: controls.view.subtitlesLoading
                    running: visible
                    width: 16
                    height: 16
                }
            }
            Chip {
                id: commentsChip
                objectName: "playerCommentsButton"
                // Amber while comments are on and some are loaded; a spinner while they load.
                readonly property color tint: controls.controller.commentsEnabled
                                              && controls.controller.commentCount > 0
                                              ? Theme.playerAccent : Qt.rgba(1, 1, 1, 0.5)
                icon: controls.controller.commentsLoading ? "" : "comment"
                iconColor: tint
                label: qsTrId("danmaku.title")
                markerIndex: 1
                focused: controls.view.focusLayer === 2 && controls.view.bottomButtonId === 1
                BusyIndicator {
                    visible: controls.controller.commentsLoading
                    running: visible
                    width: 24
                    height: 24
                }
                Text {
                    objectName: "playerCommentCount"
                    visible: !controls.controller.commentsLoading && controls.controller.commentCount > 0
                    text: controls.controller.commentCountText
                    color: commentsChip.tint
                    textFormat: Text.PlainText
                }
            }
            Chip {
                objectName: "playerLikeButton"
                visible: controls.actions.available
                icon: controls.actions.isLiked ? "favorite" : "favorite_border"
                iconColor: controls.actions.isLiked ? Theme.playerLiked : "white"
                label: controls.actions.isLiked ? qsTrId("player.removeFavorites")
                                                : qsTrId("player.addFavorites")
                markerIndex: 0
                focused: controls.view.focusLayer === 2 && controls.view.bottomButtonId === 0
            }
        }
        PlayerSeekBar {
            objectName: "playerControlsSeekBar"
            width: parent.width
            progress: controls.view.progress
            buffered: controls.view.buffered
            onInteraction: controls.view.interaction()
            onSeekRequested: (x, w) => controls.view.controlsSeekBar(x, w)
        }
        Item {
            width: parent.width
            height: 28
            Text {
                objectName: "playerPositionText"
                anchors.left: parent.left
                text: controls.view.positionText
                color: "white"
            }
            Rectangle {
                anchors.right: parent.right
                width: timeLabel.implicitWidth + 16
                height: 28
                radius: 8
                color: "transparent"
                border.width: controls.view.focusLayer === 2 && controls.view.bottomButtonId === 5 ? 2 : 0
                border.color: "white"
                Text {
                    id: timeLabel
                    anchors.centerIn: parent
                    text: controls.view.timeText
                    color: "white"
                }
                ControlTap { markerLayer: 2; markerIndex: 5 }
            }
        }
    }
}
