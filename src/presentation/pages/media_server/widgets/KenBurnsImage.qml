import QtQuick
import Kestro

// A backdrop that zooms and drifts slowly while active (14 s forth, 14 s back) and stands
// still otherwise. It is decoded at the screen's physical width; without a picture, or when
// loading fails, the placeholder colour shows.
Item {
    id: root
    objectName: "kenBurnsImage"

    property string imageUrl
    property bool active: false
    property color placeholderColor: Theme.scaffoldBackground
    property int duration: 14000
    property real t: 0

    clip: true

    Rectangle {
        anchors.fill: parent
        color: root.placeholderColor
    }
    ThumbnailImageModel {
        id: imageModel
        path: root.imageUrl
        boxWidth: root.width
        devicePixelRatio: Screen.devicePixelRatio
    }
    Image {
        id: image
        objectName: "kenBurnsPicture"
        anchors.fill: parent
        visible: status === Image.Ready
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        source: imageModel.network && root.imageUrl.length > 0 ? imageModel.source : ""
        sourceSize.width: Math.round(Screen.width * Screen.devicePixelRatio)
        layer.enabled: root.active
        transform: [
            Scale {
                origin.x: image.width / 2
                origin.y: image.height / 2
                readonly property real eased: -(Math.cos(Math.PI * root.t) - 1) / 2
                xScale: root.active ? 1 + 0.06 * eased : 1
                yScale: xScale
            },
            Translate {
                x: root.active ? 12 * Math.sin(2 * Math.PI * root.t) : 0
                y: root.active ? 8 * Math.cos(2 * Math.PI * root.t) : 0
            }
        ]
    }
    SequentialAnimation {
        running: root.active && root.visible
        loops: Animation.Infinite
        NumberAnimation { target: root; property: "t"; from: 0; to: 1; duration: root.duration }
        NumberAnimation { target: root; property: "t"; from: 1; to: 0; duration: root.duration }
        onRunningChanged: if (!running) root.t = 0
    }
}
