import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The app's first screen: the header, the continue-watching row and the media library in one
// scroll view over the ambient backdrop, laid out for phones (below 600 wide), tablets and TV
// (1200 and more). Back ends the library's sort mode, or else asks whether to quit.
FocusScope {
    id: page
    objectName: "homePage"

    property AppRoute route: null
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool tablet: !tvLayout && width >= 600
    readonly property real sideMargin: tvLayout ? 48 : tablet ? 32 : 20
    readonly property real sectionGap: tvLayout ? 40 : tablet ? 32 : 28
    readonly property real endGap: tvLayout ? 40 : tablet ? 32 : 24

    HomePageModel { id: pageModel }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            pageModel.back()
        }
    }

    // The backdrop lays the page's background itself: a second opaque layer under it would
    // only cost every frame a full-window fill.
    CinemaAmbientBackdrop {
        objectName: "homeBackdrop"
        anchors.fill: parent
        intensity: "page"
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + page.endGap
        boundsMovement: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: page.sideMargin
            width: scroll.width - 2 * page.sideMargin
            spacing: 0

            HomeHeader {
                width: parent.width
                height: implicitHeight
            }
            ContinueWatchingSection {
                id: continueWatching
                objectName: "homeContinueWatching"
                x: -page.sideMargin
                width: scroll.width
                height: implicitHeight
                route: page.route
                // With entries the row holds the page's first focus, not the grid.
                focus: visible
            }
            Item { width: 1; height: page.sectionGap }
            MediaLibrarySection {
                id: library
                objectName: "homeMediaLibrary"
                width: parent.width
                height: implicitHeight
                focus: !continueWatching.visible
                columns: library.model.columnsFor(page.width, page.Window.width, page.Window.height)
                continueWatchingShown: continueWatching.visible
            }
        }
    }
}
