import QtQuick
import Kestro

// Fifteen card placeholders in the columns the width allows (3 under 600, 4 under 900, 5 under
// 1200, else 6). As a grid of its own it scrolls and sits inset by 16 and 100 at the bottom;
// with `embedded` it is a block of a page's scroll view, without the top inset.
GridView {
    id: grid
    objectName: "mediaShimmerGrid"

    property bool embedded: false
    readonly property int columns: Window.width < 600 ? 3 : Window.width < 900 ? 4
                                   : Window.width < 1200 ? 5 : 6
    readonly property real aspect: columns > 3 ? 0.54 : 0.52
    readonly property real cellW: (width - leftMargin - rightMargin + 12) / columns

    leftMargin: 16
    rightMargin: 16
    topMargin: embedded ? 0 : 16
    bottomMargin: 100
    interactive: !embedded
    height: embedded ? topMargin + bottomMargin + Math.ceil(count / columns) * cellHeight - 20 : implicitHeight
    model: 15
    cellWidth: cellW
    cellHeight: (cellW - 12) / aspect + 20
    delegate: MediaShimmerCard {
        width: grid.cellW - 12
        height: grid.cellHeight - 20
    }
}
