import QtQuick
import Kestro

// The view of a TV menu (showTVMenu): a card of rows over the barrier, the focus on the
// current choice. A row closes the route with its index; the values stay on the C++ side.
FocusScope {
    id: menu
    objectName: "tvMenu"

    property string title
    // label, icon, color (absent for the default), selected, dividerBefore.
    property var rows: []
    property int initialRow: 0
    property color backgroundColor: Theme.cardColor
    property AppRoute route

    anchors.fill: parent
    focus: true

    Rectangle {
        id: card
        objectName: "tvMenuCard"
        anchors.centerIn: parent
        width: Math.min(menu.width - 80, 360)
        height: Math.min(column.implicitHeight, menu.height - 80)
        radius: Theme.radiusLarge
        color: menu.backgroundColor
        clip: true

        Flickable {
            anchors.fill: parent
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                width: card.width
                topPadding: 12
                bottomPadding: 12

                Text {
                    objectName: "tvMenuTitle"
                    visible: menu.title.length > 0
                    x: 24
                    width: parent.width - 48
                    bottomPadding: 8
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.textPrimary
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    text: menu.title
                }

                Repeater {
                    model: menu.rows

                    delegate: Column {
                        id: row
                        required property var modelData
                        required property int index
                        readonly property color tint: modelData.color !== undefined
                            ? modelData.color
                            : modelData.selected ? Theme.primary : Theme.textPrimary
                        width: column.width

                        Rectangle {
                            objectName: "tvMenuDivider" + row.index
                            visible: row.modelData.dividerBefore
                            width: parent.width
                            height: 1
                            color: Theme.divider
                        }
                        FocusableListTile {
                            objectName: "tvMenuRow" + row.index
                            width: parent.width
                            title: row.modelData.label
                            titleColor: row.tint
                            titleBold: row.modelData.selected
                            leading: row.modelData.icon.length > 0 ? rowIcon : null
                            trailing: row.modelData.selected ? checkMark : null
                            autofocus: row.index === menu.initialRow
                            onTap: Router.removeRoute(menu.route, row.index)
                        }
                        Component {
                            id: rowIcon
                            Icon { name: row.modelData.icon; color: row.tint; size: 24 }
                        }
                        Component {
                            id: checkMark
                            Icon { objectName: "tvMenuCheck"; name: "check"; color: Theme.primary; size: 20 }
                        }
                    }
                }
            }
        }
    }
}
