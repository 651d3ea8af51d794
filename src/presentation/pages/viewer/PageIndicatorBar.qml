import QtQuick

// "3 / 12" in a pill at the foot of a viewer, over a gradient from black.
Item {
    id: bar

    property string text

    implicitHeight: 24 + pill.height + 16

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.6) }
        }
    }
    Rectangle {
        id: pill
        objectName: "pageIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: label.implicitWidth + 28
        height: label.implicitHeight + 12
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.5)

        Text {
            id: label
            anchors.centerIn: parent
            text: bar.text
            color: "white"
            font.pixelSize: 13
        }
    }
}
