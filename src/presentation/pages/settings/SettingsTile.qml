import QtQuick
import Kestro

// A row of the settings page, drawn as a card. A switch row toggles whether the row or its
// switch is chosen; the trailing view is never a focus stop. Without a trailing view, a row
// with an action shows a chevron and a row without one shows nothing.
FocusableListTile {
    id: tile

    // A switch row shows its value and asks for the opposite through `switchToggled`.
    property bool hasSwitch: false
    property bool switchValue: false
    // A row with an action of its own (`activated`); it takes the place of the switch's.
    property bool hasAction: false
    // Replaces the chevron or switch.
    property Component trailingView: null

    signal activated()
    signal switchToggled(bool value)

    width: parent ? parent.width : implicitWidth
    trailing: trailingView ? trailingView : hasSwitch ? switchView : hasAction ? chevron : null
    onTap: {
        if (tile.hasAction)
            tile.activated()
        else if (tile.hasSwitch)
            tile.switchToggled(!tile.switchValue)
    }

    Rectangle {
        z: -1
        anchors.fill: parent
        radius: 12
        color: Theme.surface
    }

    Component {
        id: switchView
        FocusableSwitch {
            objectName: tile.objectName + "Switch"
            // Only the pointer reaches it: the row is the focus stop.
            activeFocusOnTab: false
            value: tile.switchValue
            onToggled: (value) => tile.switchToggled(value)
        }
    }
    Component {
        id: chevron
        Icon {
            name: "chevron_right"
            color: Theme.textSecondary
        }
    }
}
