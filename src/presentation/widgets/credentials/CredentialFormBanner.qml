import QtQuick
import Kestro

// The credential-problem text above a source's edit form: a full-width amber box.
Rectangle {
    id: banner

    property string text

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Theme.credentialBannerFill
    border.width: 1
    border.color: Theme.credentialWarning

    Row {
        id: row
        x: 16
        y: 12
        width: banner.width - 32
        spacing: 12

        Icon {
            name: "key_off"
            size: 20
            color: Theme.credentialWarning
        }
        Text {
            objectName: "credentialFormBannerText"
            width: row.width - 32
            text: banner.text
            color: Theme.textPrimary
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }
}
