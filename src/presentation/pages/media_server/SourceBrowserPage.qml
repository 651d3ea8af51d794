import QtQuick
import Kestro

// The home page of one media-server source: the hero of its recently added titles, the
// continue-watching row and one row per library, under a floating top bar; or its loading,
// unsupported, sign-in and error states.
FocusScope {
    id: page
    objectName: "sourceBrowserPage"

    // Given by the router.
    property AppRoute route: null
    property string sourceId
    readonly property alias model: home

    SourceBrowserPageModel {
        id: home
        sourceId: page.sourceId
    }
    Component.onCompleted: home.start()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            if (Router.canPop)
                Router.pop()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scaffoldBackground
    }
    CinemaAmbientBackdrop {
        anchors.fill: parent
        intensity: "hero"
    }

    Loader {
        id: body
        anchors.fill: parent
        focus: true
        sourceComponent: home.isLoading ? loadingView
                       : home.isUnsupported ? unsupportedView
                       : home.hasCredentialFailure ? credentialView
                       : home.errorText.length > 0 ? errorView
                       : contentView
    }

    Component {
        id: contentView
        FocusScope {
            id: content
            objectName: "sourceBrowserContent"
            focus: true

            // QQuickItem::isAncestorOf is not callable from QML, so the parents are walked.
            function holds(item) {
                for (let at = item; at; at = at.parent) {
                    if (at === flick.contentItem)
                        return true
                }
                return false
            }

            function reveal(item) {
                if (!item || !holds(item))
                    return
                const at = item.mapToItem(flick.contentItem, 0, 0)
                const target = Math.max(0, Math.min(flick.contentHeight - flick.height,
                                                    at.y + item.height / 2 - flick.height / 2))
                revealMove.to = target
                revealMove.restart()
            }

            Connections {
                target: page.Window.window
                function onActiveFocusItemChanged() {
                    const item = page.Window.activeFocusItem
                    if (item && item.objectName === "mediaCard")
                        Qt.callLater(content.reveal, item)
                }
            }
            Connections {
                target: home
                function onContinueFocusHandOff(toHero) {
                    if (toHero)
                        hero.forceActiveFocus()
                    else
                        chrome.backButton.forceActiveFocus()
                    revealMove.to = 0
                    revealMove.duration = 260
                    revealMove.restart()
                }
            }

            Flickable {
                id: flick
                objectName: "sourceBrowserScroll"
                anchors.fill: parent
                contentWidth: width
                contentHeight: Math.max(height + 1, column.height)
                boundsBehavior: Flickable.DragOverBounds
                // A release with the view pulled past its top refreshes.
                onDragEnded: if (contentY < -80) home.loadData(true)

                NumberAnimation {
                    id: revealMove
                    target: flick
                    property: "contentY"
                    duration: 220
                    easing.type: Easing.OutCubic
                }

                Column {
                    id: column
                    width: flick.width

                    SourceHeroBanner {
                        id: hero
                        width: parent.width
                        model: home
                        items: home.hero
                        scrollOffset: Math.max(0, flick.contentY)
                        onMoveUp: chrome.backButton.forceActiveFocus()
                    }
                    SourceContinueWatchingSection {
                        objectName: "continueSection"
                        width: parent.width
                        title: qsTrId("mediaServer.continueWatching")
                        status: home.continueStatus
                        cards: home.continueCards
                        onPlayed: (index) => home.playContinue(index)
                        onActionsAsked: (index) => home.showContinueActions(index)
                        onRowFocusChanged: (hasFocus) => home.setContinueRowFocused(hasFocus)
                    }
                    Repeater {
                        model: home.sections
                        MediaGridSection {
                            required property int index
                            required property var modelData
                            width: column.width
                            title: modelData.title
                            cards: modelData.cards
                            hasMore: modelData.hasMore
                            onItemTapped: (card) => home.tapSectionItem(index, card)
                            onSeeAll: home.openLibrary(index)
                        }
                    }
                    Item { width: 1; height: 100 }
                }
            }

            FloatingTopChrome {
                id: chrome
                width: parent.width
                title: home.title
                showsCollections: home.hasCollections
                moveDown: home.hero.length > 0 ? () => hero.forceActiveFocus() : null
                onBackTapped: if (Router.canPop) Router.pop()
                onCollectionsTapped: home.openCollections()
                onFavoritesTapped: home.openFavorites()
                onSearchTapped: home.openSearch()
                onRefreshTapped: home.loadData(true)
            }
        }
    }

    Component {
        id: loadingView
        Flickable {
            id: loading
            objectName: "sourceBrowserLoading"
            contentHeight: Math.max(height + 1, loadingColumn.height)
            boundsBehavior: Flickable.DragOverBounds
            readonly property real gutter: Theme.gutterOf(width)
            readonly property var metrics: Theme.posterGrid(Math.max(0, width - 2 * gutter), Window.height)
            Column {
                id: loadingColumn
                width: parent.width
                Item {
                    width: parent.width
                    height: 56
                    TVFocusable {
                        id: loadingBack
                        objectName: "loadingBack"
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        autofocus: true
                        focusScale: 1.05
                        borderRadius: 12
                        onSelect: if (Router.canPop) Router.pop()
                        Icon {
                            anchors.centerIn: parent
                            name: "arrow_back"
                            color: "white"
                        }
                    }
                    Text {
                        anchors.left: loadingBack.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: home.title
                        color: Theme.textPrimary
                        font.pixelSize: 20
                        font.weight: Font.Medium
                    }
                }
                MediaShimmerHeroBanner {
                    width: parent.width
                }
                Repeater {
                    model: 3
                    Column {
                        x: loading.gutter
                        spacing: 0
                        Item { width: 1; height: 44 }
                        ShimmerEffect { width: 100; height: 20 }
                        Item { width: 1; height: 18 }
                        Row {
                            spacing: 16
                            Repeater {
                                model: Math.max(1, loading.metrics.columns)
                                MediaShimmerCard {
                                    width: loading.metrics.tileWidth
                                    height: loading.metrics.tileHeight
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: unsupportedView
        Column {
            objectName: "sourceBrowserUnsupported"
            anchors.centerIn: parent
            spacing: 12
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "folder_off"
                size: 64
                color: Theme.textTertiary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("mediaServer.unknownError")
                color: Theme.textPrimary
                font.pixelSize: 16
            }
            TVFocusable {
                objectName: "sourceBrowserClose"
                anchors.horizontalCenter: parent.horizontalCenter
                width: closeText.implicitWidth + 32
                height: 40
                autofocus: true
                borderRadius: 8
                focusScale: 1
                onSelect: if (Router.canPop) Router.pop()
                Text {
                    id: closeText
                    anchors.centerIn: parent
                    text: qsTrId("common.close")
                    color: Theme.primary
                    font.pixelSize: 14
                }
            }
        }
    }

    Component {
        id: credentialView
        SourceCredentialFailureView {
            objectName: "sourceBrowserCredentialFailure"
            sourceId: page.sourceId
            status: home.credentialStatus
            reloadAction: () => home.loadData()
        }
    }

    Component {
        id: errorView
        Flickable {
            objectName: "sourceBrowserError"
            contentHeight: Math.max(height, errorColumn.height)
            Column {
                id: errorColumn
                width: Math.min(parent.width - 64, 560)
                x: (parent.width - width) / 2
                y: Math.max(0, (parent.height - height) / 2)
                spacing: 16
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 80
                    height: 80
                    radius: 40
                    color: Qt.rgba(0.94, 0.27, 0.27, 0.15)
                    Icon {
                        anchors.centerIn: parent
                        name: "error_outline"
                        size: 48
                        color: Theme.error
                    }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTrId("browser.errorLoadingContent")
                    color: Theme.textPrimary
                    font.pixelSize: 18
                    font.weight: Font.Medium
                }
                Text {
                    objectName: "sourceBrowserErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: home.errorText
                    color: Theme.textSecondary
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    CinemaPillButton {
                        objectName: "sourceBrowserRetry"
                        primary: true
                        autofocus: true
                        icon: "refresh"
                        label: qsTrId("common.retry")
                        onActivated: home.loadData()
                    }
                    CinemaPillButton {
                        objectName: "sourceBrowserGoBack"
                        icon: "arrow_back"
                        label: qsTrId("browser.goBack")
                        onActivated: if (Router.canPop) Router.pop()
                    }
                }
            }
        }
    }
}
