import QtQuick
import Kestro

// A relative time ("3 hours ago") in small, muted letters.
Text {
    color: Theme.textTertiary
    font.pixelSize: 11
}
