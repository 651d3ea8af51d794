import QtQuick
import Kestro

// A header that folds a form's advanced options away and opens them again on a click or a
// select release. A closed section keeps its fields' state, but they are neither shown nor
// reachable.
Item {
    id: section

    property string title
    property bool initiallyExpanded: false
    property color accentColor: Theme.primary
    default property alias content: body.data
    readonly property bool expanded: internal.expanded
    readonly property alias header: headerItem

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wide: !tvLayout && Window.width >= 600

    function toggle() {
        internal.expanded = !internal.expanded
    }

    QtObject {
        id: internal
        // Read once: later changes of initiallyExpanded are ignored.
        property bool expanded: false
        Component.onCompleted: expanded = section.initiallyExpanded
    }

    implicitWidth: headerItem.implicitWidth
    implicitHeight: headerItem.height + (internal.expanded ? 8 + body.implicitHeight : 0)
    clip: true
    Behavior on implicitHeight {
        enabled: headerAnimation.enabled
        NumberAnimation { duration: 200 }
    }

    FormPressItem {
        id: headerItem
        objectName: "expandableSectionHeader"
        width: parent.width
        implicitWidth: headerRow.implicitWidth + 20
        height: headerRow.implicitHeight + 20
        onActivated: section.toggle()

        Row {
            id: headerRow
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Icon {
                id: arrow
                anchors.verticalCenter: parent.verticalCenter
                name: "keyboard_arrow_down"
                size: section.tvLayout ? 24 : 22
                color: headerItem.showsRing ? "white" : section.accentColor
                rotation: internal.expanded ? 180 : 0
                Behavior on rotation {
                    id: headerAnimation
                    enabled: false
                    NumberAnimation { duration: 200 }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: section.title
                color: headerItem.showsRing ? "white" : section.accentColor
                font.pixelSize: section.tvLayout ? 15 : section.wide ? 14 : 13
                font.weight: headerItem.showsRing ? Font.Bold : Font.DemiBold
            }
        }

        TVFocusRing {
            anchors.fill: parent
            focused: headerItem.showsRing
            borderRadius: 8
        }
    }

    Column {
        id: body
        y: headerItem.height + 8
        width: parent.width
        // Hidden items take no focus, so the arrows pass a closed section's fields.
        visible: internal.expanded
        onChildrenChanged: stretch()
        onWidthChanged: stretch()
        function stretch() {
            for (let i = 0; i < children.length; ++i)
                children[i].width = Qt.binding(() => body.width)
        }
    }

    // A section created open shows its arrow turned up without animating.
    Component.onCompleted: headerAnimation.enabled = true
}
