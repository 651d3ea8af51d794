import QtQuick
import QtQuick.Controls
import Kestro

// An icon button that opens a TV menu: `entriesBuilder` makes the rows each time it opens (so
// they show the state of that moment), and `selected` comes with the chosen value; a
// dismissed menu sends nothing. It opens on the release of a select key, so that press never
// reaches the menu's rows.
TVFocusable {
    id: button

    property string icon
    property var entriesBuilder: null
    property string title
    property string tooltip
    property var backgroundColor: undefined

    signal selected(var value)

    function open() {
        TVMenus.open(entriesBuilder ? entriesBuilder() : [], title, backgroundColor,
                     (value) => button.selected(value))
    }

    focusScale: 1
    borderRadius: width / 2
    onSelect: open()

    // The wrapper takes the size of its first child, so the face carries the button's size.
    Item {
        width: 40
        height: 40
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: hover.hovered ? Theme.white8 : "transparent"
        }
        Icon {
            anchors.centerIn: parent
            name: button.icon
            size: 24
        }
    }
    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered && button.tooltip.length > 0
    ToolTip.text: button.tooltip
}
