import QtQuick
import Kestro

// One short line per page, the current one longer and brighter.
Row {
    id: indicator

    property int count: 0
    property int currentIndex: 0

    spacing: 6

    Repeater {
        model: indicator.count
        Rectangle {
            objectName: "indicatorLine" + index
            readonly property bool current: index === indicator.currentIndex
            width: current ? 28 : 12
            height: 3
            radius: 1.5
            color: current ? Theme.white : Theme.white45
        }
    }
}
