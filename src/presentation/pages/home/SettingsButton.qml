import QtQuick
import Kestro

// The header's round-cornered gear: highlighted while hovered or focused, with a blue ring
// while focused; select or a click opens the settings.
TVFocusable {
    id: button

    property real size: 40
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool highlighted: hovered.hovered || isFocused

    width: size
    height: size
    enableFocusEffect: false
    scale: hovered.hovered ? 1.05 : isFocused ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.OutBack } }
    onSelect: Router.goToSettings()

    HoverHandler { id: hovered }
    TapHandler { onTapped: Router.goToSettings() }

    Rectangle {
        anchors.fill: parent
        radius: 0.3 * button.size
        color: button.highlighted ? Qt.rgba(0.12, 0.16, 0.23, 0.8) : "transparent"
        border.width: button.isFocused ? (button.tvLayout ? 3 : 2) : 0
        border.color: Theme.primary
        Behavior on color { ColorAnimation { duration: 200 } }
        Icon {
            anchors.centerIn: parent
            name: "settings"
            size: 0.5 * button.size
            color: button.highlighted ? Theme.textStrong : Theme.textTertiary
        }
    }
}
