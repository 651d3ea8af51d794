import QtQuick
import Kestro

// The page of one media-server title. It only picks the layout: landscape when the window is
// at least 600 wide and wider than high, else portrait. Crossing that line replaces the layout,
// which starts afresh and loads everything again. No layout is built before the page has its
// size: one built at the zero size of creation would load the title only to be replaced.
FocusScope {
    id: page
    objectName: "sourceDetailPage"

    // Given by the router.
    property AppRoute route: null
    property string sourceId
    property string itemId

    readonly property bool landscape: width >= 600 && width > height
    readonly property Item layoutItem: loader.item

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        active: page.width > 0 && page.height > 0
        sourceComponent: page.landscape ? landscapeLayout : portraitLayout
    }
    Component {
        id: portraitLayout
        SourceDetailPortraitPage {
            sourceId: page.sourceId
            itemId: page.itemId
            focus: true
        }
    }
    Component {
        id: landscapeLayout
        SourceDetailLandscapePage {
            sourceId: page.sourceId
            itemId: page.itemId
            focus: true
        }
    }
}
