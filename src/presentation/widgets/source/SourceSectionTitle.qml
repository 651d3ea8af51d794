import QtQuick
import Kestro

// The title row above a section of the add-source page, with an optional trailing row.
Item {
    id: root

    property string title
    property string icon
    property Component trailing

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wide: !tvLayout && Window.width >= 600
    readonly property real topSpace: tvLayout ? 32 : 24
    readonly property real bottomSpace: tvLayout ? 20 : 16

    implicitHeight: topSpace + Math.max(glyph.height, label.implicitHeight) + bottomSpace

    Icon {
        id: glyph
        y: root.topSpace
        name: root.icon
        size: root.tvLayout ? 24 : 22
        color: Theme.textTertiary
    }
    Text {
        id: label
        objectName: "sourceSectionTitle"
        x: glyph.width + 12
        anchors.verticalCenter: glyph.verticalCenter
        width: root.width - x - trailingRow.width
        text: root.title
        color: Theme.textPrimary
        font.pixelSize: root.tvLayout ? 18 : root.wide ? 16 : 15
        font.weight: Font.Bold
        elide: Text.ElideRight
    }
    Loader {
        id: trailingRow
        anchors.right: parent.right
        anchors.verticalCenter: glyph.verticalCenter
        sourceComponent: root.trailing
    }
}
