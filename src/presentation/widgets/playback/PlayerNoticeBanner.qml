import QtQuick
import Kestro

// A player notice: an icon and its text in a dark box at most 640 px wide, centred at the top
// of its area. A change of `key` fades the banner over 250 ms. It takes no pointer input and
// no focus.
Item {
    id: banner

    property string key
    property string icon
    property string text
    // Announced to assistive technology as soon as it shows.
    property bool alert: false

    readonly property bool tvLayout: Theme.isTVLayout(banner.Window.width, banner.Window.height)
    readonly property bool shown: banner.key !== ""

    implicitHeight: shown ? box.height : 0
    enabled: false

    Rectangle {
        id: box
        objectName: banner.objectName + "Box"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(banner.width, 640)
        height: row.implicitHeight + 20
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.75)
        opacity: banner.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 250 } }

        Row {
            id: row
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28
            spacing: 10
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: banner.icon
                size: banner.tvLayout ? 20 : 18
                color: "white"
            }
            Text {
                objectName: banner.objectName + "Text"
                width: parent.width - 30
                text: banner.text
                color: "white"
                wrapMode: Text.Wrap
                font.pixelSize: banner.tvLayout ? 16.8 : 14
                lineHeight: 1.35
                Accessible.role: banner.alert ? Accessible.AlertMessage : Accessible.StaticText
                Accessible.name: banner.text
            }
        }
    }
}
