import QtQuick
import Kestro

// A dialog's or failure card's button. Each role has its hue in three shades: the brightest
// while the ring shows, the middle one while hovered, the darkest at rest.
DialogActionButtonItem {
    id: button

    property string label
    // "neutral", "primary" or "destructive".
    property string role: "neutral"
    readonly property var shades: Theme.rolePalette(role)
    readonly property bool highlighted: showsRing || hovered

    implicitWidth: Math.max(112, caption.implicitWidth + 40)
    implicitHeight: 44

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.showsRing ? button.shades.focus : button.hovered ? button.shades.hover : button.shades.rest
    }

    Text {
        id: caption
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 24)
        elide: Text.ElideRight
        text: button.label
        color: button.highlighted ? Theme.white : button.shades.label
        font.pixelSize: 15
        font.weight: button.showsRing ? Font.Bold : Font.DemiBold
    }

    TVFocusRing {
        anchors.fill: parent
        focused: button.showsRing
        borderRadius: 12
    }
}
