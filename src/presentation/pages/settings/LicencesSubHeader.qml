import QtQuick
import Kestro

// A minor heading of the licences page.
Text {
    width: parent ? parent.width : implicitWidth
    topPadding: 12
    wrapMode: Text.Wrap
    color: Theme.textPrimary
    font.pixelSize: 14
    font.weight: Font.DemiBold
}
