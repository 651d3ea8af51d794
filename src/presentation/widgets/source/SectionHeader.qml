import QtQuick
import Kestro

// The title of a group of fields inside a form card, after a short accent bar.
Item {
    id: header

    property string title
    property color accentColor: Theme.primary
    property string icon

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wide: !tvLayout && Window.width >= 600
    readonly property bool wideLandscape: wide && Window.width > Window.height
    readonly property real topSpace: wideLandscape ? 12 : tvLayout ? 24 : 20
    readonly property real bottomSpace: wideLandscape ? 8 : tvLayout ? 16 : 12

    implicitWidth: row.implicitWidth
    implicitHeight: topSpace + row.implicitHeight + bottomSpace

    Row {
        id: row
        y: header.topSpace
        spacing: 0

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 20
            radius: 2
            gradient: Gradient {
                GradientStop { position: 0; color: header.accentColor }
                GradientStop {
                    position: 1
                    color: Qt.rgba(header.accentColor.r, header.accentColor.g, header.accentColor.b, 0.6)
                }
            }
        }
        Item { width: 12; height: 1 }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: header.icon
            size: header.tvLayout ? 20 : 18
            color: Theme.textSecondary
        }
        Item { width: 8; height: 1 }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            color: Theme.textSecondary
            font.pixelSize: header.tvLayout ? 15 : header.wide ? 14 : 13
            font.weight: Font.DemiBold
            font.letterSpacing: 0.5
        }
    }
}
