import QtQuick
import Kestro

// A source home's continue-watching row: the heading with the marking progress beside it,
// then up to 12 cards. It tells the page whenever the focus enters or leaves its cards, so a
// background update waits until the remote's user has moved on.
Column {
    id: section
    objectName: "sourceContinueWatchingSection"

    property string title
    property string status
    // Card maps with their badge.
    property var cards: []
    property int maxItems: 12
    signal played(int index)
    signal actionsAsked(int index)
    signal rowFocusChanged(bool hasFocus)

    readonly property bool isTV: DeviceUtils.isTV(Window.width, Window.height)
    readonly property real gutter: Theme.gutterOf(width)
    readonly property var metrics: Theme.posterGrid(Math.max(0, width - 2 * gutter), Window.height)
    readonly property alias cardScope: cardScope

    visible: cards.length > 0
    height: visible ? implicitHeight : 0

    Item {
        width: 1
        height: section.isTV ? 48 : DeviceUtils.isTablet(Window.width, Window.height) ? 56 : 44
    }
    Row {
        x: section.gutter
        width: section.width - 2 * section.gutter
        spacing: 12
        Text {
            id: heading
            width: Math.min(implicitWidth, parent.width - (statusText.visible ? statusText.implicitWidth + 12 : 0))
            anchors.baseline: parent.top
            anchors.baselineOffset: font.pixelSize
            text: section.title
            color: Qt.rgba(1, 1, 1, 0.96)
            font.pixelSize: section.isTV ? 24 : 20
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Text {
            id: statusText
            objectName: "continueStatus"
            anchors.verticalCenter: heading.verticalCenter
            visible: section.status.length > 0
            text: section.status
            color: Theme.textSecondary
            font.pixelSize: 12
        }
    }
    Item { width: 1; height: 18 }
    FocusScope {
        id: cardScope
        objectName: "continueCards"
        x: section.gutter
        width: grid.width
        height: grid.height
        onActiveFocusChanged: section.rowFocusChanged(activeFocus)
        Grid {
            id: grid
            columns: Math.max(1, section.metrics.columns)
            columnSpacing: 16
            rowSpacing: 24
            Repeater {
                model: Math.min(section.cards.length, section.maxItems)
                MediaCard {
                    required property int index
                    width: Math.max(0, section.metrics.tileWidth - 0.05)
                    height: section.metrics.tileHeight
                    card: section.cards[index]
                    badge: section.cards[index].badge || ""
                    onSelect: section.played(index)
                    onLongPress: section.actionsAsked(index)
                }
            }
        }
    }
}
