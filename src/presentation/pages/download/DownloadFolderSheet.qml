import QtQuick
import Kestro

// A subfolder's sheet: its name and one Delete All tile counting the downloads below it.
// Choosing the tile closes the sheet, then asks before the folder goes.
FocusScope {
    id: sheet
    objectName: "downloadFolderSheet"

    property AppRoute route
    property var model
    property string folderName
    property int count

    TVFocusTraversal.root: true
    anchors.fill: parent

    Rectangle {
        width: Math.min(parent.width, 640)
        height: column.implicitHeight + 40
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        radius: 20
        color: Theme.surface
        MouseArea { anchors.fill: parent }

        Column {
            id: column
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 12
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: Theme.white45
            }
            Text {
                objectName: "downloadFolderSheetName"
                width: parent.width
                text: sheet.folderName
                color: Theme.textPrimary
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            FocusableListTile {
                objectName: "downloadFolderSheetDelete"
                width: parent.width
                autofocus: true
                icon: "delete_forever"
                iconColor: Theme.error
                title: qsTrId("download.deleteAll")
                subtitle: qsTrId("download.items").arg(sheet.count)
                onTap: {
                    const model = sheet.model
                    const name = sheet.folderName
                    Router.removeRoute(sheet.route)
                    model.deleteFolder(name)
                }
            }
        }
    }
}
