import QtQuick
import Kestro

// The blurred, dimmed copy of the current hero image behind the source pages and the home
// page; a new image cross-fades in over the old one. "hero" dims more than "page".
Item {
    id: backdrop

    property string intensity: "hero"

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property int fadeMillis: watch.fadeMillis(tvLayout)
    readonly property real sigma: watch.blurSigma(Window.width, Window.height, intensity, tvLayout)
    // The layer holding the current URL; the other one fades out.
    property int front: 0
    readonly property string shownUrl: front === 0 ? layerA.url : layerB.url

    anchors.fill: parent

    HeroBackdropWatch {
        id: watch
        onUrlChanged: backdrop.show(url)
    }

    function show(url) {
        if (url === shownUrl)
            return
        front = 1 - front
        const incoming = front === 0 ? layerA : layerB
        incoming.url = url
    }

    Component.onCompleted: layerA.url = watch.url

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    BlurredBackdrop {
        id: layerA
        objectName: "ambientLayerA"
        anchors.fill: parent
        sigma: backdrop.sigma
        screenWidth: Math.max(Window.width, Window.height)
        readonly property bool isFront: backdrop.front === 0
        opacity: isFront && (ready || url.length === 0) ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: backdrop.fadeMillis; easing.type: Easing.InOutQuad }
        }
    }
    BlurredBackdrop {
        id: layerB
        objectName: "ambientLayerB"
        anchors.fill: parent
        sigma: backdrop.sigma
        screenWidth: Math.max(Window.width, Window.height)
        readonly property bool isFront: backdrop.front === 1
        opacity: isFront && (ready || url.length === 0) ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: backdrop.fadeMillis; easing.type: Easing.InOutQuad }
        }
    }

    Rectangle {
        objectName: "ambientDimming"
        anchors.fill: parent
        color: backdrop.intensity === "page" ? Qt.rgba(0, 0, 0, 0.42) : Qt.rgba(0, 0, 0, 0xB8 / 255)
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0x0F / 255, 0x17 / 255, 0x2A / 255, 0.35) }
            GradientStop { position: 0.25; color: Qt.rgba(0x0F / 255, 0x17 / 255, 0x2A / 255, 0) }
            GradientStop { position: 0.85; color: Qt.rgba(0x0F / 255, 0x17 / 255, 0x2A / 255, 0.85) }
            GradientStop { position: 1.0; color: Qt.rgba(0x0F / 255, 0x17 / 255, 0x2A / 255, 1) }
        }
    }
}
