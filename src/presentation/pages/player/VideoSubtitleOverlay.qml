import QtQuick
import Kestro

// Plain-text subtitles drawn by the app: white with a dark outline at the bottom of the
// picture, laid out by the view (`layout` from subtitleOverlayLayout).
Item {
    id: overlay

    property string text
    property var layout

    Text {
        objectName: "subtitleOverlayText"
        visible: overlay.text.length > 0 && overlay.layout && overlay.layout.visible
        x: overlay.layout ? overlay.layout.left : 0
        width: overlay.width - x - (overlay.layout ? overlay.layout.right : 0)
        y: overlay.height - (overlay.layout ? overlay.layout.bottom : 0) - height
        text: overlay.text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "white"
        style: Text.Outline
        styleColor: Qt.rgba(0, 0, 0, 0.9)
        lineHeight: 1.4
        font.pixelSize: Math.max(1, overlay.layout ? overlay.layout.fontSize : 1)
        font.weight: Font.DemiBold
        font.letterSpacing: 0.3
    }
}
