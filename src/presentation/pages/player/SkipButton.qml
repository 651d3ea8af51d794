import QtQuick
import Kestro

// A skip prompt over the picture: a dark pill with its label and a skip-next icon. It is no
// focus stop: the page's skip marker decides `focused`, and select activates it there.
Rectangle {
    id: button

    property string label
    property bool focused: false
    signal tapped()

    width: row.implicitWidth + 32
    height: 44
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.6)
    border.width: focused ? 2 : 1
    border.color: focused ? "white" : Qt.rgba(1, 1, 1, 0.3)
    scale: focused ? 1.05 : 1.0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    Behavior on border.width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: "white"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "skip_next"
            size: 22
            color: "white"
        }
    }
    TapHandler { onTapped: button.tapped() }
}
