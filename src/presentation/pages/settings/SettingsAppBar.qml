import QtQuick
import Kestro

// The bar of the settings pages: a back arrow that pops the page, and the title.
Item {
    id: bar

    property string title

    width: parent ? parent.width : 320
    height: 56
    z: 2

    TVFocusable {
        id: backButton
        objectName: bar.objectName + "Back"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        borderRadius: 10
        focusScale: 1
        onSelect: Router.pop()
        Icon {
            anchors.centerIn: parent
            name: "arrow_back"
            color: Theme.textPrimary
        }
    }
    Text {
        objectName: bar.objectName + "Title"
        anchors.left: backButton.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: Theme.textPrimary
        font.pixelSize: 20
        font.weight: Font.Medium
    }
}
