import QtQuick
import Kestro

// Places the texture's video view: exactly in `canvasRect` while the texture canvas is on
// (the engine turns and zooms inside the canvas), otherwise over the whole frame, turned by
// the quarter turns and zoomed about the centre, clipped to the frame.
Item {
    id: frame

    property bool hasCanvas: false
    property rect canvasRect
    property int quarterTurns: 0
    property real zoom: 1
    default property alias content: holder.data

    readonly property bool turned: !hasCanvas && (quarterTurns & 1) === 1
    clip: true

    Item {
        id: holder
        objectName: "textureVideoHolder"
        x: frame.hasCanvas ? frame.canvasRect.x : (frame.width - width) / 2
        y: frame.hasCanvas ? frame.canvasRect.y : (frame.height - height) / 2
        width: frame.hasCanvas ? frame.canvasRect.width
                               : (frame.turned ? frame.height : frame.width)
        height: frame.hasCanvas ? frame.canvasRect.height
                                : (frame.turned ? frame.width : frame.height)
        rotation: frame.hasCanvas ? 0 : (frame.quarterTurns & 3) * 90
        scale: frame.hasCanvas ? 1 : frame.zoom
    }
}
