import QtQuick
import Kestro

// The actions of one favourite or history entry as a bottom sheet: a grab handle, the item's
// title (two lines at most) and a row per action, the first focused. Choosing a row closes the
// sheet with the row's action as its result.
FocusScope {
    id: sheet
    objectName: "libraryItemActionsSheet"

    property AppRoute route
    property string title
    // Maps of "action", "icon", "label" and "destructive", in order.
    property var rows: []

    width: parent ? Math.min(parent.width, 640) : 640
    height: card.height
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined

    Rectangle {
        id: card
        width: parent.width
        height: content.implicitHeight + 20
        color: Theme.cardColor
        radius: 20
        // Taps on the card stay with the sheet instead of reaching the barrier.
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            width: parent.width
            topPadding: 12

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
            }
            Item { width: 1; height: 16 }
            Text {
                objectName: "libraryItemActionsTitle"
                x: 20
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                text: sheet.title
                color: Theme.textPrimary
                font.pixelSize: 16
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { width: 1; height: 16 }
            Repeater {
                model: sheet.rows

                FocusableListTile {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "libraryItemAction_" + modelData.action
                    width: content.width
                    focus: index === 0
                    autofocus: index === 0
                    title: modelData.label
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
            Item { width: 1; height: 8 }
        }
    }
}
