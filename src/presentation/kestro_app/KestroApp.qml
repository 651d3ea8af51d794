import QtQuick
import Kestro

// The root view: the route table's navigator in the app's one dark theme, inside the focus
// scope that moves the focus on the arrows nothing else took. Being a scope, it hands the
// focus that start-up gives it on to the first page instead of keeping it.
TVFocusManagerScope {
    id: root
    required property QtObject app

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    RouterView {
        anchors.fill: parent
        focus: true
    }
}
