import QtQuick
import Kestro

// Body text of the licences pages: small, muted, loosely set.
Text {
    width: parent ? parent.width : implicitWidth
    wrapMode: Text.Wrap
    color: Theme.textSecondary
    font.pixelSize: 13
    lineHeight: 1.5
}
