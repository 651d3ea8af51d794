import QtQuick

// A gradient card's title: white, bold, one centred line with an ellipsis over a faint shadow.
Item {
    id: root

    property string text
    property real fontSize: 14

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        y: 2
        width: root.width
        text: root.text
        color: Qt.rgba(0, 0, 0, 0.3)
        font.pixelSize: root.fontSize
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        id: label
        objectName: "gradientCardTitle"
        width: root.width
        text: root.text
        color: "white"
        font.pixelSize: root.fontSize
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
