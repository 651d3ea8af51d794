import QtQuick

// A box drawn from a MediaDecorations map: fill, border, corners, and a soft glow around it.
Item {
    id: surface

    property var decoration: ({})
    readonly property real radius: decoration.radius || 0
    readonly property real glowRadius: decoration.glowRadius || 0
    readonly property color glowColor: decoration.glowColor || "transparent"

    // The glow: two widening rings of the glow colour, fading outwards.
    Rectangle {
        visible: surface.glowRadius > 0
        anchors.fill: parent
        anchors.margins: -surface.glowRadius
        radius: surface.radius + surface.glowRadius
        color: Qt.rgba(surface.glowColor.r, surface.glowColor.g, surface.glowColor.b,
                       surface.glowColor.a * 0.35)
    }
    Rectangle {
        visible: surface.glowRadius > 0
        anchors.fill: parent
        anchors.margins: -surface.glowRadius / 2
        radius: surface.radius + surface.glowRadius / 2
        color: Qt.rgba(surface.glowColor.r, surface.glowColor.g, surface.glowColor.b,
                       surface.glowColor.a * 0.6)
    }
    Rectangle {
        anchors.fill: parent
        radius: surface.radius
        color: surface.decoration.color || "transparent"
        border.color: surface.decoration.borderColor || "transparent"
        border.width: surface.decoration.borderWidth || 0
    }
}
