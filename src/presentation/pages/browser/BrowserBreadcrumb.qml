import QtQuick
import Kestro

// The path bar under the browser's top bar: one entry per level of the folder's path, the
// last one (the folder shown) without an action.
Rectangle {
    id: strip

    // {label, path, current} per entry.
    property var crumbs: []

    signal navigate(string path)

    implicitHeight: 44
    color: Qt.rgba(0.118, 0.161, 0.231, 0.6)

    ListView {
        objectName: "browserCrumbs"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        orientation: ListView.Horizontal
        clip: true
        model: strip.crumbs
        delegate: Row {
            required property var modelData
            required property int index
            height: ListView.view.height
            Icon {
                visible: index > 0
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                name: "chevron_right"
                size: 18
                color: Qt.rgba(0.58, 0.64, 0.72, 0.5)
            }
            TVFocusable {
                objectName: "crumb_" + modelData.path
                anchors.verticalCenter: parent.verticalCenter
                width: crumbRow.implicitWidth + 20
                height: crumbRow.implicitHeight + 12
                borderRadius: 8
                canRequestFocus: !modelData.current
                onSelect: if (!modelData.current) strip.navigate(modelData.path)
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: modelData.current ? Qt.rgba(0.231, 0.51, 0.965, 0.15) : "transparent"
                }
                Row {
                    id: crumbRow
                    anchors.centerIn: parent
                    spacing: 4
                    Icon {
                        visible: index === 0
                        name: "folder"
                        size: 16
                        color: modelData.current ? Theme.secondary : Theme.textTertiary
                    }
                    Text {
                        text: modelData.label
                        color: modelData.current ? Theme.secondary : Theme.textSecondary
                        font.pixelSize: 13
                        font.weight: modelData.current ? Font.DemiBold : Font.Normal
                    }
                }
            }
        }
    }
}
