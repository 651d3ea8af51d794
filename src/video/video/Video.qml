import QtQuick
import Kestro

// A player's picture, fitted into this item over the backdrop, with the binding's own
// subtitle text on top. Everything is laid out by the view-model (VideoViewModel).
Item {
    id: root
    property QtObject viewModel
    clip: true

    Binding {
        target: root.viewModel
        property: "viewWidth"
        value: root.width
    }
    Binding {
        target: root.viewModel
        property: "viewHeight"
        value: root.height
    }
    Binding {
        target: root.viewModel
        property: "window"
        value: root.Window.window
    }

    Rectangle {
        anchors.fill: parent
        color: root.viewModel ? root.viewModel.fill : "black"
    }

    Item {
        visible: root.viewModel !== null && root.viewModel.pictureVisible
        x: root.viewModel ? root.viewModel.boxX : 0
        y: root.viewModel ? root.viewModel.boxY : 0
        width: root.viewModel ? root.viewModel.boxWidth : 0
        height: root.viewModel ? root.viewModel.boxHeight : 0
        transform: Scale {
            xScale: root.viewModel ? root.viewModel.scaleX : 1
            yScale: root.viewModel ? root.viewModel.scaleY : 1
        }

        TurnedTexture {
            anchors.fill: parent
            textureId: root.viewModel ? root.viewModel.textureId : 0
            quarterTurns: root.viewModel ? root.viewModel.quarterTurns : 0
        }

        // An output of a single pixel shows black, not that pixel stretched.
        Rectangle {
            anchors.fill: parent
            color: "black"
            visible: root.viewModel !== null && root.viewModel.covered
        }
    }

    SubtitleView {
        anchors.fill: parent
        visible: root.viewModel !== null && root.viewModel.subtitleVisible
        viewModel: root.viewModel ? root.viewModel.subtitle : null
    }
}
