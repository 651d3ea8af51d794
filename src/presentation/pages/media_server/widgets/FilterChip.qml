import QtQuick
import Kestro

// One chip of the library filter bar: its label and a down arrow. A tap, or a select key's
// press while it has the focus, runs `tapped`; other keys go on to focus traversal.
Item {
    id: chip

    property string label
    property bool active: false
    readonly property bool tvFocused: activeFocus && Theme.isTVLayout(Window.width, Window.height)

    signal tapped()

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 36
    activeFocusOnTab: true

    Keys.onPressed: (event) => {
        if (event.isAutoRepeat)
            return
        if (event.key === Qt.Key_Select || event.key === Qt.Key_Return
                || event.key === Qt.Key_Enter) {
            event.accepted = true
            chip.tapped()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: chip.tvFocused ? Theme.primary
               : chip.active ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
               : Theme.cardColor
        border.width: chip.tvFocused ? 2 : 1
        border.color: chip.tvFocused ? "white"
                      : chip.active ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.5)
                      : Theme.divider
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            font.pixelSize: 13
            font.weight: chip.tvFocused || chip.active ? Font.DemiBold : Font.Medium
            color: chip.tvFocused ? "white" : chip.active ? Theme.primary : Theme.textPrimary
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "keyboard_arrow_down"
            size: 16
            color: chip.tvFocused ? "white" : chip.active ? Theme.primary : Theme.textSecondary
        }
    }
    TapHandler {
        onTapped: {
            chip.forceActiveFocus()
            chip.tapped()
        }
    }
}
