import QtQuick
import Kestro

// One icon of the app's icon set by name ("check", "play_arrow"), drawn in `color` within a
// square of `size`.
Text {
    id: icon

    property string name
    property real size: Theme.iconTheme.size

    width: size
    height: size
    color: Theme.iconTheme.color
    font.family: IconFont.family
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    text: name.length > 0 ? IconFont.glyph(name) : ""
}
