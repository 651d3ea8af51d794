import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The title page for wide landscape windows: the title on a glass card over its backdrop on
// the left, the season strip and a two-column grid of episodes on the right. Page and channel
// keys jump ten episodes; watch-state messages show on the status pill.
FocusScope {
    id: page
    objectName: "sourceDetailLandscape"

    property string sourceId
    property string itemId
    readonly property alias vm: vm
    readonly property alias grid: grid

    SourceDetailViewModel {
        id: vm
        sourceId: page.sourceId
        itemId: page.itemId
        landscape: true
    }
    Component.onCompleted: vm.start()

    // The loaded page's first focus goes to Play.
    readonly property bool ready: vm.loaded
    onReadyChanged: {
        if (ready)
            Qt.callLater(() => playButton.forceActiveFocus())
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
            return
        }
        const back = event.key === Qt.Key_PageUp || event.key === Qt.Key_ChannelUp
        const forward = event.key === Qt.Key_PageDown || event.key === Qt.Key_ChannelDown
        if ((back || forward) && vm.loaded && vm.pageKey(forward))
            event.accepted = true
    }

    function scrollGridTo(y, duration) {
        const lowest = grid.originY
        const highest = Math.max(lowest, grid.originY + grid.contentHeight - grid.height)
        gridAnimation.to = Math.max(lowest, Math.min(y, highest))
        gridAnimation.duration = duration
        gridAnimation.restart()
    }
    NumberAnimation {
        id: gridAnimation
        target: grid
        property: "contentY"
        easing.type: Easing.OutCubic
    }
    Connections {
        target: vm
        function onScrollToRow(index, durationMs) {
            Qt.callLater(() => {
                const rowTop = grid.originY + grid.headerItemHeight + Math.floor(index / 2) * grid.cellHeight
                page.scrollGridTo(rowTop, durationMs)
            })
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    CinemaAmbientBackdrop {
        anchors.fill: parent
        intensity: "hero"
    }

    SourceDetailStates {
        anchors.fill: parent
        vm: vm
        sourceId: page.sourceId
    }

    Row {
        anchors.fill: parent
        visible: vm.loaded

        // The title over its backdrop.
        Item {
            id: leftPane
            objectName: "detailLeftPane"
            width: Math.round(parent.width * 0.58)
            height: parent.height

            Rectangle {
                anchors.fill: parent
                color: Theme.surface
            }
            Image {
                anchors.fill: parent
                source: vm.backdropUrl
                sourceSize.width: Math.round(leftPane.width * Screen.devicePixelRatio)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: false
            }
            Rectangle {
                width: parent.width
                height: parent.height * 0.3
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.55) }
                    GradientStop { position: 1.0; color: "transparent" }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.height * 0.8
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 1.0; color: Qt.rgba(0x0F / 255, 0x17 / 255, 0x2A / 255, 0.92) }
                }
            }
            Rectangle {
                anchors.right: parent.right
                width: parent.width * 0.22
                height: parent.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 1.0; color: Theme.background }
                }
            }

            CinemaGlassCard {
                objectName: "detailGlassCard"
                x: 48
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 48
                width: Math.min(560, leftPane.width - 96)
                height: cardColumn.implicitHeight + 44
                padding: 0

                Column {
                    id: cardColumn
                    x: 24
                    y: 22
                    width: parent.width - 48

                    Rectangle {
                        width: typeText.implicitWidth + 20
                        height: typeText.implicitHeight + 8
                        radius: 2
                        color: "transparent"
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.5)
                        Text {
                            id: typeText
                            objectName: "landscapeTypeLabel"
                            anchors.centerIn: parent
                            text: vm.typeLabel
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                            font.letterSpacing: 1.8
                            color: "white"
                        }
                    }
                    Item { width: 1; height: 12 }
                    Text {
                        objectName: "detailTitle"
                        width: parent.width
                        text: vm.title
                        font.pixelSize: 34
                        font.weight: Font.Light
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        color: "white"
                    }
                    Item { width: 1; height: 10 }
                    DetailMetaLine {
                        width: parent.width
                        meta: vm.meta
                        landscape: true
                    }
                    Item { width: 1; height: vm.overview.length > 0 ? 14 : 0 }
                    Text {
                        width: parent.width
                        visible: vm.overview.length > 0
                        text: vm.overview
                        font.pixelSize: 13
                        maximumLineCount: 3
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        color: Theme.textSecondary
                    }
                    Item { width: 1; height: 20 }

                    // Arrow Down from the last line of buttons goes to the target episode.
                    Flow {
                        id: actions
                        objectName: "detailActions"
                        width: parent.width
                        spacing: 12
                        Keys.onPressed: (event) => {
                            if (event.key !== Qt.Key_Down || !vm.canFocusEpisodes)
                                return
                            const focused = Window.activeFocusItem
                            for (let i = 0; i < actions.children.length; ++i) {
                                const other = actions.children[i]
                                if (other.visible && other !== focused && focused
                                        && other.y >= focused.y + focused.height - 1)
                                    return
                            }
                            vm.focusTargetEpisode()
                            event.accepted = true
                        }
                        CinemaPillButton {
                            id: playButton
                            objectName: "play"
                            icon: "play_arrow"
                            label: vm.primaryLabel
                            primary: true
                            onActivated: vm.pressPrimary()
                        }
                        CinemaPillButton {
                            objectName: "playFromStart"
                            visible: vm.showsPlayFromStart
                            icon: "replay"
                            label: qsTrId("watchNext.playFromStart")
                            onActivated: vm.playFromStart()
                        }
                        CinemaPillButton {
                            objectName: "favorite"
                            visible: vm.showsFavorite
                            icon: vm.isFavorite ? "favorite" : "favorite_border"
                            label: vm.isFavorite ? qsTrId("mediaServer.favorited")
                                                 : qsTrId("mediaServer.favorite")
                            onActivated: vm.toggleFavorite()
                        }
                    }
                }
            }
        }

        // The seasons and the grid of episodes.
        Item {
            id: rightPane
            objectName: "detailRightPane"
            width: parent.width - leftPane.width
            height: parent.height
            // Arrows move among the chips and cards first; Left from the first column still
            // reaches the left pane.
            TVFocusTraversal.group: true

            Rectangle {
                width: 1
                height: parent.height
                color: Qt.rgba(1, 1, 1, 0.06)
            }

            GridView {
                id: grid
                objectName: "detailGrid"
                // The view reaches 16 past the pane's padding, so that two cells of half its
                // width hold two cards with 16 between them.
                readonly property real cardWidth: Math.max(0, cellWidth - 16)
                readonly property real headerItemHeight: headerItem ? headerItem.height : 0
                x: 32
                y: 28
                width: parent.width - 64 + 16
                height: parent.height - 52
                boundsBehavior: Flickable.DragOverBounds
                clip: true
                cellWidth: width / 2
                cellHeight: cardWidth / 1.05 + 16
                // A page key moves the focus ten cards, five rows: the cards that far past either
                // edge are built ahead (in idle time, once the grid rests), so the jump's card is
                // there to take the focus at once instead of after the scroll has reached it.
                cacheBuffer: Math.ceil(5 * cellHeight)
                model: vm.episodes
                currentIndex: -1
                // Arrows are the page's directional focus, not the grid's current item.
                keyNavigationEnabled: false
                header: Item {
                    width: grid.width - 16
                    height: strip.visible ? strip.height + 18 : 0
                    Flickable {
                        id: strip
                        objectName: "seasonStrip"
                        visible: vm.isSeries && vm.seasons.length > 1
                        width: parent.width
                        height: seasonRow.implicitHeight
                        contentWidth: seasonRow.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        clip: true
                        Row {
                            id: seasonRow
                            spacing: 12
                            Repeater {
                                model: vm.seasons
                                CinemaSeasonChip {
                                    required property var modelData
                                    required property int index
                                    objectName: "seasonChip" + index
                                    label: modelData.title
                                    selected: modelData.selected
                                    onSelect: vm.selectSeason(modelData.id)
                                }
                            }
                        }
                    }
                }
                delegate: Item {
                    id: cell
                    required property int index
                    required property var episode
                    width: grid.cellWidth
                    height: grid.cellHeight
                    LandscapeEpisodeCard {
                        id: card
                        objectName: "episodeCard" + cell.index
                        width: grid.cardWidth
                        height: grid.cardWidth / 1.05
                        episode: cell.episode
                        isSeries: vm.isSeries
                        readonly property bool wanted: cell.index === vm.requestedIndex
                        function claim() {
                            Qt.callLater(() => {
                                if (card.wanted)
                                    card.forceActiveFocus()
                            })
                        }
                        onWantedChanged: if (wanted) claim()
                        Component.onCompleted: if (wanted) claim()
                        onSelect: vm.tapEpisode(cell.index)
                        onLongPress: {
                            CinemaHaptics.medium()
                            vm.episodeActions(cell.index)
                        }
                        onFocusChange: (hasFocus) => {
                            vm.episodeFocusChanged(cell.index, hasFocus)
                            if (hasFocus)
                                Qt.callLater(() => {
                                    const top = cell.mapToItem(grid.contentItem, 0, 0).y
                                    page.scrollGridTo(top - (grid.height - cell.height) / 2, 200)
                                })
                        }
                    }
                }
            }

            Item {
                x: 32
                y: 28 + grid.headerItemHeight
                width: parent.width - 64
                height: parent.height - y - 24
                visible: vm.episodesStatus !== "shown"
                EpisodeLoadErrorView {
                    id: errorView
                    objectName: "detailEpisodesError"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: vm.episodesStatus === "error"
                    reason: vm.episodesErrorReason
                    retrying: vm.retryingEpisodes
                    retryAction: () => vm.retryEpisodes()
                    Component.onCompleted: vm.setErrorView(errorView)
                }
                Text {
                    objectName: "detailNoEpisodes"
                    anchors.centerIn: parent
                    visible: vm.episodesStatus === "empty"
                    text: qsTrId("mediaServer.noEpisodesFound")
                    color: Theme.textTertiary
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: vm.episodesStatus === "loading" || vm.episodesStatus === "none"
                    running: visible
                }
            }
        }
    }

    LandscapeFocusableIconButton {
        objectName: "detailBack"
        x: 16
        y: 8
        visible: vm.loaded
        icon: "arrow_back"
        onActivated: Router.pop()
    }

    Column {
        objectName: "detailPills"
        anchors.right: parent.right
        anchors.rightMargin: 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        spacing: 10
        LandscapeStatusPill {
            objectName: "detailStatusPill"
            anchors.right: parent.right
            visible: vm.statusText.length > 0
            text: vm.statusText
        }
        LandscapeStatusPill {
            id: jumpPill
            objectName: "detailJumpPill"
            anchors.right: parent.right
            visible: vm.canJumpEpisodes && vm.jumpLabel.length > 0
            text: vm.jumpLabel
            opacity: vm.jumpLabelVisible ? 1 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 220
                    onRunningChanged: if (!running) vm.jumpFadeEnded()
                }
            }
        }
    }
}
