import QtQuick
import QtQuick.Controls
import Kestro

// Shown for a location that matches no route.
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
            text: qsTrId("router.notFound").arg(page.path)
            color: Theme.white
            font.pixelSize: 16
        }

        Button {
            objectName: "goHomeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("router.goHome")
            focus: true
            onClicked: Router.go("/")
        }
    }
}
