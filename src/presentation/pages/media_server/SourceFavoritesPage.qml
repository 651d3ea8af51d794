import QtQuick
import Kestro

// The signed-in user's favourites on one media server as a poster grid, 60 at a time; a long
// press offers play, details and the removal from the favourites.
FocusScope {
    id: page
    objectName: "sourceFavoritesPage"

    // Given by the router.
    property AppRoute route: null
    property string sourceId
    readonly property alias model: model

    SourceFavoritesPageModel {
        id: model
        sourceId: page.sourceId
    }
    Component.onCompleted: model.start()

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
        heart: true
        title: qsTrId("mediaServer.favorites")
        onRefresh: model.loadData()
    }
    MediaServerGridBody {
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        model: page.model
        sourceId: page.sourceId
        emptyIcon: "favorite_border"
        emptyTitle: qsTrId("mediaServer.favoritesEmptyTitle")
        emptyMessage: qsTrId("mediaServer.favoritesEmptySubtitle")
        onQuickActionsAsked: (index) => page.openQuickActions(index)
        onPulledToRefresh: model.loadData()
    }
}
