import QtQuick
import Kestro

// An icon button of the favourites bar; the active look (resume with a last played
// favourite) is tinted in the light accent colour.
TVFocusable {
    id: action

    property string icon
    property string tooltip
    property bool active: false

    width: 40
    height: 40
    focusScale: 1.05
    borderRadius: 12
    Accessible.name: tooltip

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: action.active ? Qt.rgba(0.376, 0.647, 0.980, 0.2) : Qt.rgba(1, 1, 1, 0.1)
        border.width: action.active ? 1 : 0
        border.color: Qt.rgba(0.376, 0.647, 0.980, 0.5)
    }
    Icon {
        anchors.centerIn: parent
        name: action.icon
        size: 20
        color: action.active ? Theme.secondary : Theme.textPrimary
    }
}
