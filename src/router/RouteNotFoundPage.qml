import QtQuick
import QtQuick.Controls
import Kestro

// Shown for a location that matches no route. Its texts are fixed English.
FocusScope {
    id: page

    property string path

    Rectangle {
        anchors.fill: parent
        color: Theme.routeErrorBackground
    }

    Column {
        anchors.centerIn: parent
        spacing: 16

        // The error icon, 64 across.
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            radius: 32
            color: Theme.routeErrorBadge
            Text {
                anchors.centerIn: parent
                text: "!"
                color: Theme.routeErrorBackground
                font.pixelSize: 40
                font.bold: true
            }
        }

        Text {
            objectName: "notFoundText"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, page.width - 48)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Page not found: " + page.path
            color: Theme.white
            font.pixelSize: 16
        }

        Button {
            objectName: "goHomeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Go Home"
            focus: true
            onClicked: Router.go("/")
        }
    }
}
