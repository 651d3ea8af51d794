import QtQuick
import Kestro

// A row of the licences page: a heading, its lines, the last of them the source's address,
// and a mark that choosing it opens the address elsewhere.
SettingsTile {
    id: tile

    property string heading
    property string url
    property string lines

    signal openLink(string url)

    implicitHeight: texts.implicitHeight + 24
    hasAction: true
    trailingView: openMark
    onActivated: tile.openLink(tile.url)

    Column {
        id: texts
        x: tile.contentPadding
        anchors.verticalCenter: parent.verticalCenter
        width: tile.width - 2 * tile.contentPadding - 40
        spacing: 2
        Text {
            objectName: tile.objectName + "Heading"
            width: parent.width
            wrapMode: Text.Wrap
            text: tile.heading
            color: Theme.textPrimary
            font.pixelSize: 16
        }
        Text {
            objectName: tile.objectName + "Lines"
            width: parent.width
            wrapMode: Text.Wrap
            text: tile.lines
            color: Theme.textSecondary
            font.pixelSize: 12
        }
    }
    Component {
        id: openMark
        Icon {
            name: "open_in_new"
            color: Theme.textSecondary
            Accessible.name: qsTrId("settings.licenses.viewSource")
        }
    }
}
