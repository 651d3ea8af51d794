import QtQuick
import Kestro

// The actions of one watch-next item as a bottom sheet: a title, an optional muted line and a
// row per action. Choosing a row closes the sheet with the row's action as its result.
FocusScope {
    id: sheet
    objectName: "watchNextActionsSheet"

    property AppRoute route
    // Maps of "action", "icon", "label", "hint" and "destructive", in order.
    property var rows: []
    property string title
    property string secondaryLine

    readonly property real padding: 16
    // The card takes at most 80 % of the screen; the list scrolls inside when it needs more.
    readonly property real maxCardHeight: parent ? parent.height * 0.8 : 0

    width: parent ? Math.min(parent.width, 640) : 640
    height: card.height
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined

    Rectangle {
        id: card
        objectName: "watchNextActionsCard"
        width: parent.width
        height: header.height + list.height + 2 * sheet.padding
        color: Theme.cardColor
        radius: Theme.radiusLarge
        // Taps on the card stay with the sheet instead of reaching the barrier.
        MouseArea { anchors.fill: parent }

        Column {
            id: header
            x: sheet.padding
            y: sheet.padding
            width: parent.width - 2 * sheet.padding
            spacing: 4
            bottomPadding: 8

            Text {
                objectName: "watchNextActionsTitle"
                width: parent.width
                text: sheet.title
                color: Theme.textPrimary
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                objectName: "watchNextActionsSecondary"
                width: parent.width
                visible: sheet.secondaryLine.length > 0
                text: sheet.secondaryLine
                color: Theme.textSecondary
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }

        Flickable {
            id: list
            objectName: "watchNextActionsList"
            x: sheet.padding
            anchors.top: header.bottom
            width: parent.width - 2 * sheet.padding
            readonly property real maxHeight:
                Math.max(0, sheet.maxCardHeight - header.height - 2 * sheet.padding)
            height: Math.min(contentHeight, maxHeight)
            contentHeight: rowsColumn.height
            clip: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Column {
                id: rowsColumn
                width: list.width

                Repeater {
                    model: sheet.rows

                    FocusableListTile {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "watchNextAction" + modelData.action
                        width: rowsColumn.width
                        focus: index === 0
                        title: modelData.label
                        subtitle: modelData.hint
                        titleColor: modelData.destructive ? Theme.error : Theme.textPrimary
                        leading: Component {
                            Icon {
                                name: row.modelData.icon
                                color: row.modelData.destructive ? Theme.error : Theme.textPrimary
                            }
                        }
                        onTap: Router.removeRoute(sheet.route, modelData.action)
                    }
                }
            }
        }
    }
}
