import QtQuick
import Kestro

// One licence's whole text, scrolled by the remote's keys; read only, so laid out as plain text.
SettingsDialogFrame {
    id: dialog
    objectName: "licenceTextDialog"

    property string text

    maxWidth: 720
    maxHeight: 0.85 * (parent ? parent.height : 600)
    contentHeight: 10000

    RemoteScrollableText {
        objectName: "licenceText"
        width: dialog.bodyWidth
        height: dialog.bodyHeight
        fontSize: 12
        selectable: false
        text: dialog.text
    }
}
