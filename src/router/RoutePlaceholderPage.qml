import QtQuick
import Kestro

// What a viewer route shows when it was opened without its object.
Rectangle {
    id: page

    property string text

    color: Theme.black

    Text {
        objectName: "placeholderText"
        anchors.centerIn: parent
        text: page.text
        color: Theme.white
        font.pixelSize: 16
    }
}
