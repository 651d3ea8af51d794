import QtQuick
import Kestro

// The root view: the route table's navigator in the app's one dark theme.
Rectangle {
    id: root
    required property QtObject app

    color: Theme.background

    RouterView {
        anchors.fill: parent
        focus: true
    }
}
