import QtQuick
import Kestro

// Plain-text subtitles drawn by the app: white over a dark outline and a soft shadow at the
// bottom of the picture, laid out by the view (`layout` from subtitleOverlayLayout) and drawn
// once per text into an image on the device pixel grid.
Item {
    id: overlay

    property string text
    property var layout

    SubtitleRasterText {
        objectName: "subtitleOverlayText"
        visible: overlay.text.length > 0 && overlay.layout && overlay.layout.visible
        x: overlay.layout ? overlay.layout.left : 0
        width: overlay.width - x - (overlay.layout ? overlay.layout.right : 0)
        height: blockHeight
        y: overlay.height - (overlay.layout ? overlay.layout.bottom : 0) - height
        text: overlay.text
        fontSize: Math.max(1, overlay.layout ? overlay.layout.fontSize : 1)
    }
}
