import QtQuick
import Kestro

// The heading above a section of the settings rows: its title in capitals, small and muted,
// 12 above the first row.
Text {
    property string title

    width: parent ? parent.width : implicitWidth
    topPadding: 32
    bottomPadding: 12
    leftPadding: 4
    text: title.toUpperCase()
    color: Theme.textSecondary
    font.pixelSize: 13
    font.weight: Font.DemiBold
    font.letterSpacing: 0.5
}
