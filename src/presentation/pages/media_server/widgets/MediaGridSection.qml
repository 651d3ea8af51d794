import QtQuick
import Kestro

// One library of a source home: its name with "See All", then its first items in whole rows
// of poster cards. Without items it takes no space at all.
Column {
    id: section
    objectName: "mediaGridSection"

    property string title
    // Card maps, in display order.
    property var cards: []
    property bool hasMore: false
    signal itemTapped(int index)
    signal seeAll()

    readonly property bool isTV: DeviceUtils.isTV(Window.width, Window.height)
    readonly property real gutter: Theme.gutterOf(width)
    readonly property var metrics: Theme.posterGrid(Math.max(0, width - 2 * gutter), Window.height)
    readonly property int shownCount: Theme.shownInSection(metrics.columns, cards.length)
    readonly property bool showsLink: hasMore || shownCount < cards.length
    readonly property alias grid: grid

    visible: cards.length > 0
    height: visible ? implicitHeight : 0

    Item {
        width: 1
        height: section.isTV ? 48 : DeviceUtils.isTablet(Window.width, Window.height) ? 56 : 44
    }
    Item {
        x: section.gutter
        width: section.width - 2 * section.gutter
        height: Math.max(heading.implicitHeight, link.implicitHeight)
        Text {
            id: heading
            objectName: "inlineSectionTitle"
            anchors.left: parent.left
            anchors.right: link.visible ? link.left : parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            color: Qt.rgba(1, 1, 1, 0.96)
            font.pixelSize: section.isTV ? 24 : 20
            font.weight: Font.Medium
            font.letterSpacing: -0.2
            lineHeight: 1.2
            elide: Text.ElideRight
        }
        SeeAllLink {
            id: link
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: section.showsLink
            onSelect: section.seeAll()
        }
    }
    Item { width: 1; height: 18 }
    Grid {
        id: grid
        objectName: "mediaGridSectionCards"
        x: section.gutter
        columns: Math.max(1, section.metrics.columns)
        columnSpacing: 16
        rowSpacing: 24
        Repeater {
            model: section.shownCount
            MediaCard {
                required property int index
                width: Math.max(0, section.metrics.tileWidth - 0.05)
                height: section.metrics.tileHeight
                card: section.cards[index]
                onSelect: section.itemTapped(index)
                // A held select on a section card does nothing.
                onLongPress: {}
            }
        }
    }
}
