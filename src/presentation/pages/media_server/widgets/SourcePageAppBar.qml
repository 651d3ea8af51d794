import QtQuick
import Kestro

// The bar atop a media-server list page: back, the title (after a red heart when `heart` is
// set) and a refresh button.
Item {
    id: bar

    property string title
    property bool heart: false
    signal refresh()

    width: parent ? parent.width : 0
    height: 56

    TVFocusable {
        id: backButton
        objectName: "pageBack"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        borderRadius: 20
        focusScale: 1
        onSelect: Router.pop()
        Icon {
            anchors.centerIn: parent
            name: "arrow_back"
            color: Theme.textPrimary
        }
    }
    Row {
        anchors.left: backButton.right
        anchors.leftMargin: 12
        anchors.right: refreshButton.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.heart
            name: "favorite"
            size: 22
            color: Theme.favorite
        }
        Text {
            objectName: "pageTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (bar.heart ? 30 : 0)
            text: bar.title
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
    }
    TVFocusable {
        id: refreshButton
        objectName: "pageRefresh"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        borderRadius: 24
        borderWidth: 3
        focusScale: 1.05
        animationDuration: 200
        onSelect: bar.refresh()
        Icon {
            anchors.centerIn: parent
            name: "refresh"
            color: Theme.textPrimary
        }
    }
}
