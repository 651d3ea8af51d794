import QtQuick
import QtQuick.Controls
import Kestro

// One pill of the source switcher (the settings button, a timeout option, the refresh button,
// the statistics switch): its fill follows whether it is active and whether the keys are on
// it, and the keys' pill wears the focus ring.
Item {
    id: pill

    property bool active: false
    property bool keyFocused: false
    property real radius: 20
    property string text
    property string icon
    property string widthText
    property bool busy: false
    property real glyphSize: 18
    signal tapped()

    readonly property var activeShades: Theme.rolePalette("primary")
    readonly property var restShades: Theme.rolePalette("neutral")
    readonly property color ink: pill.busy ? Qt.rgba(1, 1, 1, 0.54)
                                 : pill.keyFocused ? Theme.white
                                 : pill.active ? pill.activeShades.label : pill.restShades.label

    implicitWidth: content.implicitWidth + 32
    implicitHeight: 40

    TVFocusRing {
        anchors.fill: parent
        focused: pill.keyFocused
        borderRadius: pill.radius

        Rectangle {
            width: pill.width
            height: pill.height
            radius: pill.radius
            color: pill.active ? (pill.keyFocused ? pill.activeShades.focus : pill.activeShades.rest)
                               : (pill.keyFocused ? pill.restShades.focus : pill.restShades.rest)
        }
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6

        BusyIndicator {
            visible: pill.busy
            running: pill.busy
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            palette.dark: Theme.white
        }
        Icon {
            visible: !pill.busy && pill.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: pill.icon
            size: pill.glyphSize
            color: pill.ink
        }
        Item {
            visible: pill.text.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(label.implicitWidth, spare.implicitWidth)
            height: label.implicitHeight

            // The other word of a switch, laid out unseen, keeps the pill's width.
            Text {
                id: spare
                visible: false
                text: pill.widthText
                font: label.font
            }
            Text {
                id: label
                objectName: pill.objectName.length > 0 ? pill.objectName + "-text" : ""
                anchors.centerIn: parent
                text: pill.text
                color: pill.ink
                font.pixelSize: 14
                font.bold: pill.keyFocused
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: pill.tapped()
    }
}
