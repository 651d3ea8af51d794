import QtQuick
import Kestro

// The top block of the home screen: nothing for an empty continue-watching list, one
// standalone spotlight for one entry, and for several a strip of spotlights paged by swipes
// (or, on the TV layout, by the arrow keys only) with a line indicator below. Select on the
// strip resumes the entry on screen; held 600 ms it opens the entry's actions; down moves on
// to the first source card. Set `route` to the home route.
FocusScope {
    id: section

    property alias route: sectionModel.route
    readonly property alias currentPage: sectionModel.currentPage

    implicitHeight: sectionModel.count === 0 ? 0
                    : sectionModel.count === 1 ? single.height
                    : strip.height + 12 + indicator.height
    visible: sectionModel.count > 0

    ContinueWatchingSectionModel {
        id: sectionModel
        onPageRequested: (page) => {
            pageAnimation.to = page * pages.width
            pageAnimation.restart()
        }
        onFirstPageRequested: {
            pageAnimation.stop()
            pages.contentX = 0
        }
    }
    // Sizes and the layout class for the window, with no entry of its own.
    HeroSpotlightModel {
        id: metrics
        windowSize: Qt.size(section.Window.width, section.Window.height)
    }

    // Made only for a one-entry list, so that it takes the focus only then.
    Loader {
        id: single
        active: sectionModel.count === 1
        width: section.width
        height: item ? item.implicitHeight : 0
        focus: active
        sourceComponent: HeroSpotlight {
            objectName: "singleSpotlight"
            entry: sectionModel.entries[0]
            focusable: true
            autofocus: true
            onLongPressed: sectionModel.showItemActions(0)
        }
    }

    Item {
        id: strip
        objectName: "spotlightStrip"
        visible: sectionModel.count > 1
        x: metrics.sideMargin
        width: section.width - 2 * metrics.sideMargin
        height: metrics.bannerHeight
        activeFocusOnTab: visible
        focus: visible

        Keys.onPressed: (event) => event.accepted = sectionModel.handleKey(event.key, true, event.isAutoRepeat)
        Keys.onReleased: (event) => event.accepted = sectionModel.handleKey(event.key, false, event.isAutoRepeat)

        TapHandler {
            onTapped: strip.forceActiveFocus()
        }

        ListView {
            id: pages
            objectName: "spotlightPages"
            anchors.fill: parent
            clip: true
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            interactive: !metrics.tvLayout
            keyNavigationEnabled: false
            cacheBuffer: Math.max(0, width)
            model: sectionModel.count > 1 ? sectionModel.entries : []
            delegate: HeroSpotlight {
                width: pages.width
                height: pages.height
                entry: modelData
                focusable: false
                onLongPressed: sectionModel.showItemActions(index)
            }
            onContentXChanged: {
                if (width > 0)
                    sectionModel.currentPage = Math.max(0, Math.min(sectionModel.count - 1,
                                                             Math.round(contentX / width)))
            }
            NumberAnimation {
                id: pageAnimation
                target: pages
                property: "contentX"
                duration: 300
                easing.type: Easing.InOutCubic
            }
        }

        // The focus frame, on the TV layout only.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: 24
            color: "transparent"
            visible: strip.activeFocus && metrics.tvLayout
            border.color: Theme.primary
            border.width: 3
        }
    }

    CinemaLineIndicator {
        id: indicator
        objectName: "cinemaLineIndicator"
        visible: sectionModel.count > 1
        anchors.horizontalCenter: parent.horizontalCenter
        y: strip.height + 12
        count: sectionModel.count
        currentIndex: sectionModel.currentPage
    }
}
