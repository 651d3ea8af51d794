import QtQuick
import Kestro

// The portrait title page's own back button over the hero image: a rounded arrow on a
// translucent dark box. It pops the page.
TVFocusable {
    id: button

    enableFocusEffect: false
    focusScale: 1
    width: 40
    height: 40
    onSelect: Router.pop()

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.35)
        border.width: button.isFocused ? 2 : 1
        border.color: button.isFocused ? "white" : Qt.rgba(1, 1, 1, 0.12)
    }
    Icon {
        anchors.centerIn: parent
        name: "arrow_back_ios_new"
        size: 18
        color: Theme.textPrimary
    }
}
