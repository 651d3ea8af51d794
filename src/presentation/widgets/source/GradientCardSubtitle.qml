import QtQuick

// A gradient card's second line (an address, a count): white at 75 %, medium weight, one
// centred line with an ellipsis.
Text {
    id: subtitle

    property real fontSize: 11

    color: Qt.rgba(1, 1, 1, 0.75)
    font.pixelSize: fontSize
    font.weight: Font.Medium
    horizontalAlignment: Text.AlignHCenter
    elide: Text.ElideRight
    maximumLineCount: 1
}
