import QtQuick
import Kestro.Toolkit

// A texture turned clockwise by quarter turns, filling this item: on a sideways turn the
// texture is laid out with the item's sides swapped before it is turned.
Item {
    id: turned
    property real textureId: 0
    property int quarterTurns: 0
    readonly property bool sideways: Math.abs(quarterTurns) % 2 === 1

    Texture {
        anchors.centerIn: parent
        width: turned.sideways ? turned.height : turned.width
        height: turned.sideways ? turned.width : turned.height
        rotation: turned.quarterTurns * 90
        textureId: turned.textureId
    }
}
