import QtQuick
import Kestro

// Every item of one media-server library as a poster grid, 50 at a time as it scrolls, under
// the sort, year and rating chips. A card opens its item's page or plays it; a long press
// opens its quick actions.
FocusScope {
    id: page
    objectName: "libraryCategoryPage"

    // Given by the router.
    property AppRoute route: null
    property string sourceId
    property string libraryId
    property string title
    property string itemType
    readonly property alias model: model

    LibraryCategoryPageModel {
        id: model
        sourceId: page.sourceId
        libraryId: page.libraryId
        itemType: page.itemType
    }
    Component.onCompleted: model.start()

    function openMenu(menu) {
        TVMenus.open(model.menuRows(menu), "", undefined, (value) => {
            if (menu === "sort")
                model.chooseSort(value)
            else if (menu === "year")
                model.chooseYear(value)
            else
                model.chooseRating(value)
        })
    }
    function openQuickActions(index) {
        const card = model.cards[index]
        TVMenus.open(model.quickActions(index), card ? card.title : "", undefined,
                     (value) => model.runQuickAction(index, value))
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scaffoldBackground
    }

    SourcePageAppBar {
        id: appBar
        title: page.title
        onRefresh: model.loadData()
    }

    Flickable {
        id: filterBar
        objectName: "libraryFilterBar"
        anchors.top: appBar.bottom
        width: parent.width
        height: 60
        contentWidth: chips.width + 32
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        Row {
            id: chips
            x: 16
            y: 12
            spacing: 8
            FilterChip {
                objectName: "sortChip"
                label: model.sortChip.text
                active: model.sortChip.active
                onTapped: page.openMenu("sort")
            }
            FilterChip {
                objectName: "yearChip"
                label: model.yearChip.text
                active: model.yearChip.active
                onTapped: page.openMenu("year")
            }
            FilterChip {
                objectName: "ratingChip"
                label: model.ratingChip.text
                active: model.ratingChip.active
                onTapped: page.openMenu("rating")
            }
        }
        Rectangle {
            y: parent.height - 0.5
            width: filterBar.width
            height: 0.5
            color: Theme.divider
        }
    }

    MediaServerGridBody {
        id: body
        anchors.top: filterBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        model: page.model
        sourceId: page.sourceId
        emptyIcon: "search_off"
        emptyTitle: qsTrId("mediaServer.noContentFound")
        emptyMessage: qsTrId("mediaServer.adjustFilters")
        emptyActionLabel: qsTrId("mediaServer.filters.resetFilters")
        onEmptyAction: model.resetFilters()
        onQuickActionsAsked: (index) => page.openQuickActions(index)
    }
}
