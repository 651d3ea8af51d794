import QtQuick
import Kestro

// "Media Library" with its sort button over the grid of sources, playlists and shortcuts and
// the add-source card. The grid never scrolls by itself: every card lives while its entry does.
// The cards of the first screen are made at once; the others after the first frame, a few a
// frame in grid order, so the page shows at once however many entries there are. In sort mode
// it is one column of the sources and playlists.
FocusScope {
    id: section

    property int columns: 2
    // The continue-watching row above has entries: then no card takes the focus by itself.
    property bool continueWatchingShown: false
    readonly property alias model: gridModel
    readonly property real cellWidth: (width - 12 * (columns - 1)) / columns
    // The cards a window's height of rows holds (two rows before the width is known).
    readonly property int eagerCards: columns * (cellWidth > 0 && Window.height > 0
                                                 ? Math.ceil(Window.height / (cellWidth / 1.1 + 12))
                                                 : 2)

    implicitHeight: heading.height + 16 + body.height

    SourceGridModel {
        id: gridModel
        onFocusRequested: (row) => {
            const card = section.cardAt(row)
            if (card && card.visible)
                card.forceActiveFocus()
        }
    }

    Item {
        id: heading
        width: parent.width
        height: 44
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("home.mediaLibrary")
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        SortButton {
            id: sortButton
            objectName: "homeSortButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            active: gridModel.sortMode
            onToggled: gridModel.toggleSortMode()
            Keys.onDownPressed: (event) => event.accepted = gridModel.focusFirstCard()
        }
    }

    Item {
        id: body
        y: heading.height + 16
        width: parent.width
        height: gridModel.loading && gridModel.count === 0 ? 120
              : gridModel.errorText.length > 0 ? 120 : grid.height

        MediaLoadingState {
            anchors.fill: parent
            visible: gridModel.loading && gridModel.count === 0
        }
        Text {
            objectName: "homeGridError"
            anchors.centerIn: parent
            visible: gridModel.errorText.length > 0
            text: gridModel.errorText
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
        }

        Grid {
            id: grid
            objectName: "homeGrid"
            visible: gridModel.errorText.length === 0 && !(gridModel.loading && gridModel.count === 0)
            width: parent.width
            columns: gridModel.sortMode ? 1 : section.columns
            rowSpacing: 12
            columnSpacing: 12

            Repeater {
                id: cards
                model: gridModel
                onItemAdded: section.updateFirstCard()
                onItemRemoved: section.updateFirstCard()

                // The sort row around each card: in sort mode the row takes the focus and the
                // keys, and moves or drags its entry; otherwise it only holds the card.
                HomeSortRow {
                    id: row
                    required property int index
                    required property string entryId
                    required property string kind
                    required property string title
                    required property string subtitle
                    required property string badge
                    required property string icon
                    required property string logo
                    required property color gradientStart
                    required property color gradientEnd
                    required property bool sortable

                    objectName: "sortRow_" + entryId
                    sortModel: gridModel
                    entry: entryId
                    rowIndex: index
                    sorting: gridModel.sortMode && sortable
                    moving: sorting && gridModel.selectedIndex === index && gridModel.isMoving
                    pitch: height + grid.rowSpacing
                    visible: !gridModel.sortMode || sortable
                    width: gridModel.sortMode ? grid.width : section.cellWidth
                    height: gridModel.sortMode ? 140 : section.cellWidth / 1.1
                    z: dragging ? 1 : 0
                    scale: moving || dragging ? 1.08 : 1
                    Behavior on scale { NumberAnimation { duration: 150 } }

                    // The row's card, made at once if it was still being made.
                    function finishCard() {
                        cardLoader.asynchronous = false
                        return cardLoader.item
                    }

                    // Past the first screen the card is made after the row.
                    Loader {
                        id: cardLoader
                        width: row.width
                        height: row.height
                        y: row.dragOffset
                        focus: row.index === 0
                        asynchronous: row.index >= section.eagerCards
                        onLoaded: if (row.index === 0) section.updateFirstCard()

                        sourceComponent: LibraryCard {
                            objectName: "libraryCard_" + row.entryId
                            kind: row.kind
                            title: row.title
                            subtitle: row.subtitle
                            badge: row.badge
                            icon: row.icon
                            logo: row.logo
                            gradientStart: row.gradientStart
                            gradientEnd: row.gradientEnd
                            activeFocusOnTab: !gridModel.sortMode
                            isInSortMode: gridModel.sortMode
                            isSelected: row.isFocused || (gridModel.sortMode && gridModel.selectedIndex === row.index)
                            autofocus: row.index === 0 && !section.continueWatchingShown
                            focus: true
                            onIsFocusedChanged: gridModel.noteFocus(row.entryId, isFocused)
                            onTap: gridModel.open(row.index)
                            onLongPress: gridModel.openMenu(row.index)
                        }
                    }
                }
            }
            AddSourceCard {
                objectName: "addSourceCard"
                visible: !gridModel.sortMode
                width: section.cellWidth
                height: section.cellWidth / 1.1
                autofocus: cards.count === 0 && !section.continueWatchingShown
                onTap: Router.goToAddSource()
            }
        }
    }

    // The card of grid row `index`, or null.
    function cardAt(index) {
        const holder = cards.itemAt(index)
        return holder ? holder.finishCard() : null
    }

    function updateFirstCard() {
        gridModel.firstCard = cards.count > 0 ? section.cardAt(0) : null
    }
}
