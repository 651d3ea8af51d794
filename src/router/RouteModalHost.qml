import QtQuick
import Kestro

// One dialog or sheet route over the page below it: a barrier that takes every pointer event,
// with the route's content above it. Out of sight while a page stands above the route.
FocusScope {
    id: host

    property AppRoute route
    property QtObject controller
    // Arrows move among this route's own controls only.
    TVFocusTraversal.root: true

    visible: route !== null && !route.covered

    // Content that refuses back accepts the key before it gets here.
    Keys.onPressed: (event) => {
        if (host.controller && host.controller.modalKeyPressed(host.route, event.key, event.isAutoRepeat))
            event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: host.route ? host.route.barrierColor : "transparent"
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: {
            if (host.controller)
                host.controller.barrierTapped(host.route)
        }
        onWheel: (wheel) => { wheel.accepted = true }
    }
}
