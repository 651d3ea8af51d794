import QtQuick
import Kestro

// The browser's header in selection mode: Cancel, the selected count, Select All or Deselect
// All (which leaves selection mode).
Item {
    id: bar

    property int selectedCount: 0
    property bool allSelected: false

    signal cancel()
    signal selectAll()

    implicitHeight: 56

    component TextButton: TVFocusable {
        id: button
        property string label
        height: 40
        width: Math.max(80, text.implicitWidth + 24)
        borderRadius: 8
        focusScale: 1.05
        Text {
            id: text
            anchors.centerIn: parent
            text: button.label
            color: Theme.primary
            font.pixelSize: 15
        }
    }

    TextButton {
        objectName: "selectionCancel"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        label: "Cancel"
        onSelect: bar.cancel()
    }
    Text {
        objectName: "selectionCount"
        anchors.centerIn: parent
        text: bar.selectedCount + " selected"
        color: Theme.textPrimary
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
    TextButton {
        objectName: "selectionAll"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        label: bar.allSelected ? "Deselect All" : "Select All"
        onSelect: bar.selectAll()
    }
}
