import QtQuick
import QtQuick.Controls.Basic
import Kestro

// What a thumbnail shows without an image: a dark gradient with a faint grid, and in its
// centre a small spinner while a network image loads, otherwise a faint play-circle glyph.
Item {
    id: placeholder

    property bool loading: false
    readonly property real glyphSize: Math.max(12, Math.min(width, height) * 0.3)

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.surfaceRaised }
            GradientStop { position: 1.0; color: Theme.background }
        }
    }
    SubtleGrid {
        anchors.fill: parent
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.06)
        spacing: Math.max(8, Math.min(placeholder.width, placeholder.height) / 6)
    }
    BusyIndicator {
        objectName: "thumbnailSpinner"
        anchors.centerIn: parent
        width: placeholder.glyphSize
        height: placeholder.glyphSize
        visible: placeholder.loading
        running: visible
    }
    PlayGlyph {
        objectName: "thumbnailGlyph"
        anchors.centerIn: parent
        width: placeholder.glyphSize
        height: placeholder.glyphSize
        visible: !placeholder.loading
        outlined: true
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)
    }
}
