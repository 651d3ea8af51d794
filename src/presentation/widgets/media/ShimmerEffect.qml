import QtQuick
import Kestro

// A placeholder shape with the loading shimmer: a rounded box in the theme's card colour that
// a lighter band crosses from left to right as the shared sweep runs from -1 to 2.
Rectangle {
    id: shape

    readonly property color base: Theme.cardColor
    readonly property color highlight: Qt.hsla(base.hslHue, base.hslSaturation,
                                               Math.min(1, base.hslLightness + 0.1), base.a)
    readonly property real sweep: ShimmerSweep.value

    radius: 4
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: Math.max(0, Math.min(1, shape.sweep)); color: shape.base }
        GradientStop { position: Math.max(0, Math.min(1, shape.sweep + 0.5)); color: shape.highlight }
        GradientStop { position: Math.max(0, Math.min(1, shape.sweep + 1)); color: shape.base }
    }

    Component.onCompleted: ShimmerSweep.hold()
    Component.onDestruction: ShimmerSweep.release()
}
