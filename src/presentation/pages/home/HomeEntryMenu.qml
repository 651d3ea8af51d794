import QtQuick
import Kestro

// The sheet a long press on a home card opens: a handle, the entry's name, for an IPTV
// playlist its freshness lines, and one row per action; the first row has the focus. A row
// closes the sheet with its value, and the caller acts after that.
FocusScope {
    id: sheet
    objectName: "homeEntryMenu"

    // Given by the router when the sheet is a route's content.
    property AppRoute route: null
    property string title
    // Rows: {value, label, icon, destructive}.
    property var entries: []
    // A PlaylistFreshnessLines, or null.
    property QtObject freshness: null

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property color red: Theme.error

    TVFocusTraversal.root: true
    anchors.fill: parent

    Rectangle {
        id: panel
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 640)
        height: Math.min(content.implicitHeight, parent.height * 0.9)
        radius: sheet.tvLayout ? 28 : 20
        color: Theme.surface

        // Only the top corners are round.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }

        Flickable {
            anchors.fill: parent
            contentHeight: content.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: content
                width: parent.width

                Item { width: 1; height: 12 }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 36
                    height: 4
                    radius: 2
                    color: Theme.divider
                }
                Item { width: 1; height: 16 }
                Text {
                    objectName: "homeEntryMenuTitle"
                    x: 24
                    width: parent.width - 48
                    text: sheet.title
                    color: Theme.textPrimary
                    font.pixelSize: sheet.tvLayout ? 22 : 18
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                }
                Repeater {
                    model: sheet.freshness ? sheet.freshness.lines : []
                    Text {
                        required property string modelData
                        objectName: "homeEntryMenuFreshness"
                        x: 24
                        width: content.width - 48
                        text: modelData
                        color: Theme.textSecondary
                        font.pixelSize: sheet.tvLayout ? 15 : 13
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
                Item { width: 1; height: 8 }
                Repeater {
                    model: sheet.entries
                    FocusableListTile {
                        required property var modelData
                        required property int index
                        objectName: "homeEntryMenu_" + modelData.value
                        width: content.width
                        title: modelData.label
                        icon: modelData.icon
                        titleColor: modelData.destructive ? sheet.red : Theme.textPrimary
                        iconColor: modelData.destructive ? sheet.red : Theme.iconTheme.color
                        autofocus: index === 0
                        focus: index === 0
                        onTap: Router.removeRoute(sheet.route, modelData.value)
                    }
                }
                Item { width: 1; height: sheet.tvLayout ? 16 : 8 }
            }
        }
    }
}
