import QtQuick
import Kestro

// The viewers' top bar over a gradient from black: back, the title, then the page's actions.
Item {
    id: bar

    property string title
    property Component actions: null

    signal back()

    implicitHeight: row.height + 8 + 12

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.75) }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }
    Row {
        id: row
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 12

        ViewerCircleButton {
            id: backButton
            objectName: "viewerBackButton"
            icon: "arrow_back"
            onPressed: bar.back()
        }
        Text {
            width: row.width - backButton.width - actionsLoader.width - row.spacing * 2
            anchors.verticalCenter: parent.verticalCenter
            text: bar.title
            color: "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Loader {
            id: actionsLoader
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: bar.actions
        }
    }
}
