import QtQuick

// A frosted panel of the source pages: its children sit `padding` inside a nearly clear fill
// with a thin white border, clipped to the corner radius.
Item {
    id: card

    property real padding: 16
    property real radius: 18
    default property alias content: inner.data

    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding

    Rectangle {
        objectName: "cinemaGlassFill"
        anchors.fill: parent
        radius: card.radius
        color: Qt.rgba(1, 1, 1, 0x0F / 255)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0x14 / 255)
    }

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
