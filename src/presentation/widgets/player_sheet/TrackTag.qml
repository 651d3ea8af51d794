import QtQuick
import Kestro

// A small coloured label beside a track's title: the text in `tint` on the same colour at
// 18 % opacity.
Rectangle {
    id: tag

    property string label
    property color tint: "white"

    readonly property bool tvLayout: Theme.isTVLayout(tag.Window.width, tag.Window.height)
    implicitWidth: text.implicitWidth + 2 * (tvLayout ? 7 : 6)
    implicitHeight: text.implicitHeight + 4
    radius: 4
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.18)
    Text {
        id: text
        anchors.centerIn: parent
        text: tag.label
        color: tag.tint
        font.pixelSize: tag.tvLayout ? 12 : 10
        font.weight: Font.DemiBold
    }
}
