import QtQuick

// A section heading of the player's sheets.
Text {
    topPadding: 8
    color: Qt.rgba(1, 1, 1, 0.7)
    font.pixelSize: 13
    font.weight: Font.DemiBold
}
