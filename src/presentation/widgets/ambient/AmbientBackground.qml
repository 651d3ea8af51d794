import QtQuick
import Kestro

// The dark, slowly moving background of the library pages: a blurred orb sliding to its
// innermost point at half the period and back, a fixed blurred orb, and a darkening gradient.
// `variant` is "tagged", "favorites", "playlists" or "history". The tagged videos page drives
// `value` itself (ownsAnimation false); the others run their own loop from 0 while shown.
Item {
    id: background

    property string variant: "favorites"
    property bool ownsAnimation: variant !== "tagged"
    // The controller value, 0 to 1, starting again at 0 after each period.
    property real value: 0

    readonly property var look: AmbientVariants.variant(variant)
    readonly property point movingAt: AmbientVariants.movingOrbAt(variant, value, width, height)
    readonly property point fixedAt: AmbientVariants.fixedOrbAt(variant, width, height)

    clip: true

    NumberAnimation on value {
        running: background.ownsAnimation && background.visible
        from: 0
        to: 1
        duration: background.look.period || 1
        loops: Animation.Infinite
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    AmbientOrbItem {
        objectName: "ambientMovingOrb"
        // The picture reaches three sigmas past the circle on every side.
        x: background.movingAt.x - 3 * sigma
        y: background.movingAt.y - 3 * sigma
        width: diameter + 6 * sigma
        height: width
        diameter: background.look.movingDiameter || 0
        color: background.look.movingColor || "transparent"
        sigma: background.look.movingSigma || 0
    }
    AmbientOrbItem {
        objectName: "ambientFixedOrb"
        x: background.fixedAt.x - 3 * sigma
        y: background.fixedAt.y - 3 * sigma
        width: diameter + 6 * sigma
        height: width
        diameter: background.look.fixedDiameter || 0
        color: background.look.fixedColor || "transparent"
        sigma: background.look.fixedSigma || 0
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0.059, 0.09, 0.165, 0.5) }
        }
    }
}
