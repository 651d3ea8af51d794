import QtQuick
import Kestro

// The genres as outlined pills; they take no focus.
Flow {
    id: row

    property var genres: []

    spacing: 8

    Repeater {
        model: row.genres
        Rectangle {
            required property string modelData
            width: label.implicitWidth + 24
            height: label.implicitHeight + 10
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)
            Text {
                id: label
                anchors.centerIn: parent
                text: modelData
                font.pixelSize: 12
                font.letterSpacing: 0.2
                color: Theme.textSecondary
            }
        }
    }
}
