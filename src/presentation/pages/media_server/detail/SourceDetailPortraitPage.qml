import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The title page for narrow or portrait windows: one vertical scroll with the hero header, the
// overview, genres and seasons, the watch-state note, the season's episodes and the cast.
FocusScope {
    id: page
    objectName: "sourceDetailPortrait"

    property string sourceId
    property string itemId
    readonly property alias vm: vm
    readonly property alias list: list
    // H: the backdrop's height.
    readonly property real heroHeight: 0.52 * (Window.height > 0 ? Window.height : height)

    SourceDetailViewModel {
        id: vm
        sourceId: page.sourceId
        itemId: page.itemId
        landscape: false
    }
    Component.onCompleted: vm.start()

    // The loaded page's first focus goes to its primary button.
    readonly property bool ready: vm.loaded
    onReadyChanged: {
        if (ready)
            Qt.callLater(() => {
                const primary = list.headerItem ? list.headerItem.primary : null
                if (primary && primary.visible)
                    primary.forceActiveFocus()
            })
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    // Puts an item of the list 30 % down the viewport, clamped to the scroll range.
    function scrollTo(item, animated) {
        if (!item)
            return
        const top = item.mapToItem(list.contentItem, 0, 0).y
        const lowest = list.originY
        const highest = Math.max(lowest, list.originY + list.contentHeight - list.height)
        const y = Math.max(lowest, Math.min(top - 0.3 * list.height, highest))
        if (animated) {
            scrollAnimation.to = y
            scrollAnimation.restart()
        } else {
            scrollAnimation.stop()
            list.contentY = y
        }
    }
    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 200
        easing.type: Easing.OutCubic
    }
    Connections {
        target: vm
        function onRevealTarget(generation, index) {
            Qt.callLater(() => {
                if (!vm.revealStillCurrent(generation))
                    return
                list.positionViewAtIndex(index, ListView.Beginning)
                page.scrollTo(list.itemAtIndex(index), false)
            })
        }
        function onRedockFocus() {
            Qt.callLater(() => {
                const primary = list.headerItem ? list.headerItem.primary : null
                if (!vm.watchStateNoteBusy && !vm.showsWatchStateNote && primary && primary.visible)
                    primary.forceActiveFocus()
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

    ListView {
        id: list
        objectName: "detailList"
        anchors.fill: parent
        visible: vm.loaded
        focus: true
        boundsBehavior: Flickable.DragOverBounds
        model: vm.episodes
        // No current item: a view hands the focus to it, away from the buttons in the header.
        currentIndex: -1
        // Arrows are the page's directional focus, not the list's current item.
        keyNavigationEnabled: false
        cacheBuffer: 400
        header: headerComponent
        footer: footerComponent
        delegate: Item {
            id: slot
            required property int index
            required property var episode
            width: list.width
            height: card.height
            FocusableEpisodeCard {
                id: card
                objectName: "episodeCard" + slot.index
                x: 20
                width: slot.width - 40
                episode: slot.episode
                isLast: slot.index === list.count - 1
                // Once per season load, and only while nothing else in the list has the focus.
                autofocus: isTarget && vm.claimEpisodeAutofocus() && !list.activeFocus
                requestFocus: slot.index === vm.requestedIndex
                onSelect: {
                    CinemaHaptics.light()
                    vm.tapEpisode(slot.index)
                }
                onLongPress: {
                    CinemaHaptics.medium()
                    vm.episodeActions(slot.index)
                }
                onFocusClaimed: {
                    page.scrollTo(card, true)
                    if (requestFocus)
                        vm.episodeFocusClaimed()
                }
            }
        }
    }

    Component {
        id: headerComponent
        Column {
            readonly property Item primary: primaryButton
            width: list.width

            // The hero: backdrop, poster and title row, then the actions.
            Item {
                id: hero
                objectName: "detailHeroHeader"
                width: parent.width
                height: page.heroHeight + 140

                Rectangle {
                    width: parent.width
                    height: page.heroHeight
                    color: Theme.surface
                    Image {
                        anchors.fill: parent
                        source: vm.backdropUrl
                        sourceSize.width: Math.round(page.width * Screen.devicePixelRatio)
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        cache: false
                    }
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.5) }
                            GradientStop { position: 0.4; color: Qt.rgba(0, 0, 0, 0.1) }
                            GradientStop { position: 0.7; color: "transparent" }
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            GradientStop { position: 0.55; color: "transparent" }
                            GradientStop { position: 0.85; color: Qt.rgba(0x0F / 255, 0x17 / 255, 0x2A / 255, 0.55) }
                            GradientStop { position: 1.0; color: Theme.background }
                        }
                    }
                }

                Row {
                    objectName: "detailTitleRow"
                    x: 20
                    y: page.heroHeight - 92.4
                    width: parent.width - 40
                    spacing: 16
                    Rectangle {
                        width: 112
                        height: 168
                        radius: 10
                        color: Theme.surface
                        clip: true
                        Icon {
                            anchors.centerIn: parent
                            visible: vm.posterUrl.length === 0
                            name: "movie"
                            size: 36
                            color: Theme.textMuted
                        }
                        Image {
                            anchors.fill: parent
                            source: vm.posterUrl
                            sourceSize.width: Math.round(112 * Screen.devicePixelRatio)
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            cache: false
                        }
                    }
                    Column {
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        width: parent.width - 128
                        spacing: 8
                        Text {
                            objectName: "detailTitle"
                            width: parent.width
                            text: vm.title
                            font.pixelSize: 26
                            font.weight: Font.Light
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            color: Theme.textPrimary
                        }
                        DetailMetaLine {
                            width: parent.width
                            meta: vm.meta
                        }
                    }
                }

                Flow {
                    id: actions
                    objectName: "detailActions"
                    x: 20
                    y: page.heroHeight + 88
                    width: parent.width - 40
                    spacing: 12
                    visible: vm.showsPrimaryPlay || vm.showsFavorite
                    CinemaPillButton {
                        id: primaryButton
                        objectName: "detail-action-play"
                        visible: vm.showsPrimaryPlay
                        icon: "play_arrow"
                        label: vm.primaryLabel
                        primary: true
                        onActivated: vm.pressPrimary()
                    }
                    CinemaPillButton {
                        objectName: "detail-action-play-from-start"
                        visible: vm.showsPlayFromStart
                        icon: "replay"
                        label: qsTrId("watchNext.playFromStart")
                        onActivated: vm.playFromStart()
                    }
                    CinemaPillButton {
                        objectName: "detail-action-favorite"
                        visible: vm.showsFavorite
                        icon: vm.isFavorite ? "favorite" : "favorite_border"
                        label: vm.isFavorite ? qsTrId("mediaServer.favorited")
                                             : qsTrId("mediaServer.favorite")
                        onActivated: vm.toggleFavorite()
                    }
                    CinemaPillButton {
                        objectName: "detail-action-download"
                        visible: vm.offersDownload
                        icon: "download"
                        label: qsTrId("download.download")
                        onActivated: vm.download()
                    }
                }
            }

            // Overview, genres and seasons.
            Column {
                x: 20
                width: parent.width - 40
                topPadding: 28
                spacing: 0
                OverviewGlassCard {
                    objectName: "detailOverview"
                    visible: vm.overview.length > 0
                    width: parent.width
                    overview: vm.overview
                    expanded: vm.overviewExpanded
                    heading: qsTrId("mediaServer.overview")
                    moreLabel: qsTrId("mediaServer.showMore")
                    lessLabel: qsTrId("mediaServer.showLess")
                    onToggle: vm.toggleOverview()
                }
                Item { width: 1; height: vm.overview.length > 0 ? 16 : 0 }
                GenreRow {
                    width: parent.width
                    visible: vm.genres.length > 0
                    genres: vm.genres
                }
                Item { width: 1; height: vm.genres.length > 0 ? 20 : 0 }
                Column {
                    objectName: "detailSeasons"
                    visible: vm.seasons.length > 0
                    width: parent.width
                    spacing: 10
                    Item {
                        width: parent.width
                        height: seasonsTitle.implicitHeight
                        Text {
                            id: seasonsTitle
                            text: qsTrId("mediaServer.seasons")
                            font.pixelSize: 17
                            color: Theme.textStrong
                        }
                        TVFocusable {
                            id: seasonDownload
                            objectName: "detailSeasonsDownload"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: vm.offersEpisodeDownload
                            canRequestFocus: visible
                            focusScale: 1
                            borderRadius: 8
                            onSelect: vm.downloadEpisodes()
                            Row {
                                spacing: 4
                                padding: 4
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "download"
                                    size: 18
                                    color: Theme.accentGold
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTrId("download.download")
                                    font.pixelSize: 14
                                    color: Theme.accentGold
                                }
                            }
                        }
                    }
                    Flickable {
                        width: parent.width
                        height: seasonRow.implicitHeight
                        contentWidth: seasonRow.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        clip: true
                        Row {
                            id: seasonRow
                            spacing: 8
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
                    Item { width: 1; height: 6 }
                }
            }

            WatchStateNote {
                objectName: "detailWatchStateNote"
                x: 20
                width: parent.width - 40
                visible: vm.showsWatchStateNote && vm.seasons.length > 0
                text: vm.watchStateNoteText
                busy: vm.watchStateNoteBusy
                actionLabel: qsTrId("watchNext.clear")
                onAction: vm.clearStaleResumes()
            }
            Item { width: 1; height: vm.showsWatchStateNote ? 12 : 0 }
        }
    }

    Component {
        id: footerComponent
        Column {
            width: list.width

            Item {
                width: parent.width
                height: visible ? errorView.implicitHeight + 48 : 0
                visible: vm.episodesStatus === "error"
                EpisodeLoadErrorView {
                    id: errorView
                    objectName: "detailEpisodesError"
                    x: 20
                    y: 24
                    width: parent.width - 40
                    reason: vm.episodesErrorReason
                    retrying: vm.retryingEpisodes
                    retryAction: () => vm.retryEpisodes()
                    Component.onCompleted: vm.setErrorView(errorView)
                }
            }
            Item {
                width: parent.width
                height: visible ? 80 : 0
                visible: vm.episodesStatus === "loading"
                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }
            Text {
                objectName: "detailNoEpisodes"
                width: parent.width
                visible: vm.episodesStatus === "empty"
                topPadding: 24
                bottomPadding: 24
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("mediaServer.noEpisodesFound")
                color: Theme.textTertiary
            }

            Column {
                x: 20
                width: parent.width - 40
                topPadding: vm.seasons.length > 0 ? 20 : 0
                bottomPadding: 100
                spacing: 12
                visible: vm.people.length > 0
                Text {
                    text: qsTrId("mediaServer.cast")
                    font.pixelSize: 17
                    color: Theme.textStrong
                }
                ListView {
                    width: parent.width
                    height: 140
                    orientation: ListView.Horizontal
                    model: vm.people
                    delegate: Column {
                        required property var modelData
                        width: 92
                        spacing: 8
                        Rectangle {
                            width: 72
                            height: 72
                            radius: 36
                            color: Theme.cardColor
                            clip: true
                            Text {
                                anchors.centerIn: parent
                                visible: avatar.status !== Image.Ready
                                text: modelData.initial
                                color: Theme.textBody
                                font.pixelSize: 24
                            }
                            Image {
                                id: avatar
                                anchors.fill: parent
                                source: modelData.imageUrl
                                sourceSize.width: Math.round(72 * Screen.devicePixelRatio)
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                        }
                        Text {
                            width: 80
                            text: modelData.name
                            font.pixelSize: 12
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignHCenter
                            color: Theme.textBody
                        }
                        Text {
                            width: 80
                            visible: text.length > 0
                            text: modelData.role
                            font.pixelSize: 11
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignHCenter
                            color: Theme.textTertiary
                        }
                    }
                }
            }
        }
    }

    DetailBackButton {
        objectName: "detailBack"
        x: 8
        y: 4
        visible: vm.loaded
    }
}
