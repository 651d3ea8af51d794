import QtQuick
import QtQuick.Controls.Basic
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
    readonly property var layout: model.gridLayout(page.width)

    LibraryCategoryPageModel {
        id: model
        sourceId: page.sourceId
        libraryId: page.libraryId
        itemType: page.itemType
        canScroll: grid.contentHeight > grid.height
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

    Item {
        id: appBar
        width: parent.width
        height: 56

        TVFocusable {
            id: backButton
            objectName: "libraryBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 20
            focusScale: 1
            onSelect: Router.pop()
            Icon {
                anchors.centerIn: parent
                name: "arrow_back"
                color: Theme.textPrimary
            }
        }
        Text {
            objectName: "libraryTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.right: refreshButton.left
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        TVFocusable {
            id: refreshButton
            objectName: "libraryRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 20
            focusScale: 1
            onSelect: model.loadData()
            Icon {
                anchors.centerIn: parent
                name: "refresh"
                color: Theme.textPrimary
            }
        }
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

    Item {
        id: body
        anchors.top: filterBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        GridView {
            id: grid
            objectName: "libraryGrid"
            anchors.fill: parent
            visible: !model.isUnsupported && model.cards.length > 0
            leftMargin: 16
            rightMargin: 16
            topMargin: 12
            bottomMargin: 100 + (model.isLoadingMore ? 72 : 0)
            clip: true
            model: model.cards
            cellWidth: page.layout.cellWidth + page.layout.spacing
            cellHeight: page.layout.cellWidth / page.layout.ratio + page.layout.spacing
            onContentYChanged: {
                if (contentY + height >= contentHeight + bottomMargin - 200)
                    model.loadMore()
            }
            delegate: MediaCard {
                required property int index
                required property var modelData
                width: page.layout.cellWidth
                height: page.layout.cellWidth / page.layout.ratio
                card: modelData
                autofocus: index === 0
                onSelect: model.tapItem(index)
                onLongPress: page.openQuickActions(index)
            }
            BusyIndicator {
                objectName: "libraryLoadingMore"
                visible: model.isLoadingMore
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                width: 32
                height: 32
            }
        }

        MediaShimmerGrid {
            anchors.fill: parent
            embedded: true
            visible: !model.isUnsupported && model.isLoading && model.cards.length === 0
        }

        Column {
            objectName: "libraryErrorState"
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 480)
            spacing: 12
            visible: !model.isUnsupported && !model.isLoading && model.errorText.length > 0
                     && !model.hasCredentialFailure && model.cards.length === 0
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error_outline"
                size: 64
                color: Theme.error
                opacity: 0.7
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("mediaServer.errors.loadingFailed")
                color: Theme.textPrimary
                font.pixelSize: 16
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: model.errorText
                color: Theme.textSecondary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            TVFocusable {
                objectName: "libraryRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: retryText.implicitWidth + 48
                height: 40
                borderRadius: 8
                focusScale: 1
                onSelect: model.loadData()
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: Theme.primary
                }
                Text {
                    id: retryText
                    anchors.centerIn: parent
                    text: qsTrId("common.retry")
                    color: "white"
                    font.pixelSize: 14
                }
            }
        }

        SourceCredentialFailureView {
            objectName: "libraryCredentialFailure"
            anchors.fill: parent
            visible: !model.isLoading && model.hasCredentialFailure && model.cards.length === 0
            sourceId: page.sourceId
            status: model.credentialStatus
            reloadAction: () => model.loadData()
        }

        Column {
            objectName: "libraryUnsupportedState"
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 480)
            spacing: 12
            visible: model.isUnsupported
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "folder_off"
                size: 64
                color: Theme.textTertiary
                opacity: 0.7
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("mediaServer.unknownError")
                color: Theme.textPrimary
                font.pixelSize: 16
            }
            TVFocusable {
                objectName: "libraryClose"
                anchors.horizontalCenter: parent.horizontalCenter
                width: closeText.implicitWidth + 32
                height: 40
                borderRadius: 8
                focusScale: 1
                onSelect: Router.pop()
                Text {
                    id: closeText
                    anchors.centerIn: parent
                    text: qsTrId("common.close")
                    color: Theme.primary
                    font.pixelSize: 14
                }
            }
        }

        SourceMediaEmptyState {
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 480)
            visible: !model.isUnsupported && !model.isLoading && model.errorText.length === 0
                     && model.cards.length === 0
            icon: "search_off"
            title: qsTrId("mediaServer.noContentFound")
            message: qsTrId("mediaServer.adjustFilters")
            actionLabel: qsTrId("mediaServer.filters.resetFilters")
            onAction: () => model.resetFilters()
        }
    }
}
