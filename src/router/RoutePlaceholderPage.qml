import QtQuick

// What a viewer route shows when it was opened without its object.
Rectangle {
    id: page

    property string text

    color: "#000000"

    Text {
        objectName: "placeholderText"
        anchors.centerIn: parent
        text: page.text
        color: "#FFFFFF"
        font.pixelSize: 16
    }
}
